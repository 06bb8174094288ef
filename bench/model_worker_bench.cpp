// Embeddings through the engine worker beside the same library calls made
// in this process: what the socket and the second process cost a request.
// The aim is at most a tenth more time through the worker.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine_worker/engine_worker.h"
#include "platform/model_worker/embedding_model.h"
#include "testing/tiny_models.h"

namespace {

using namespace vorna;

// 2,000 characters of words the tiny model's vocabulary knows.
std::string two_thousand_characters(int seed) {
    static const char* const words[] = {"the", "file", "folder", "picture", "of", "a", "name", "42"};
    std::string text;
    for (int i = 0; text.size() < 2000; ++i) text += std::string(words[(i * 7 + seed) % 8]) + " ";
    text.resize(2000);
    return text;
}

// Written once into a private folder, removed when the program ends.
const std::string& tiny_model_file() {
    static const struct Folder {
        std::string path;
        Folder() {
            std::string name = (std::filesystem::temp_directory_path() / "vorna-bench-XXXXXX").string();
            path = ::mkdtemp(name.data()) ? name : std::string();
            std::ofstream(path + "/tiny-bert.gguf", std::ios::binary) << testing::tiny_bert_gguf();
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    static const std::string file = folder.path + "/tiny-bert.gguf";
    return file;
}

void BM_EmbeddingInProcess(benchmark::State& state) {
    const auto model = platform::load_embedding_model(tiny_model_file(), std::nullopt);
    if (!model) return state.SkipWithError("the tiny model did not load");
    int seed = 0;
    for (auto _ : state) benchmark::DoNotOptimize(model->run_text(two_thousand_characters(seed++ % 8)));
}
BENCHMARK(BM_EmbeddingInProcess)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_EmbeddingThroughTheWorker(benchmark::State& state) {
    platform::EngineWorker worker{platform::EngineWorkerOptions{.argv = {VORNA_ENGINE_WORKER_PATH}}};
    if (!worker.load(tiny_model_file(), std::nullopt)) return state.SkipWithError("the worker did not load the model");
    int seed = 0;
    for (auto _ : state) benchmark::DoNotOptimize(worker.run_text(two_thousand_characters(seed++ % 8)));
}
BENCHMARK(BM_EmbeddingThroughTheWorker)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace
