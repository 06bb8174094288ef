// The model files' full check of a 600 MB file beside `sha256sum` of it, and
// 1,000 document embeddings through the engine (prompt, lock, worker,
// normalising) beside the same worker's bare runs, and beside the model
// libraries called in this process: what the engine and the worker each
// add to a request. The model is the tiny test model, written by the
// vorna-tiny-model tool. Aims: the check within 1.1x of sha256sum, the
// engine within 1.05x of the bare runs.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/digest/sha256.h"
#include "platform/engine_worker/embedding_engine.h"
#include "platform/engine_worker/engine_worker.h"
#include "platform/engine_worker/model_files.h"
#include "platform/model_worker/embedding_model.h"
#include "platform/mounts/child_process.h"

namespace bench_embedding_engine {

using namespace vorna;
namespace fs = std::filesystem;

platform::Deadline minutes(int count) { return std::chrono::steady_clock::now() + std::chrono::minutes(count); }

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A models root with the tiny model under the text model's name, and a 600 MB
// file under the speech model's; removed when the program ends.
struct Fixture {
    fs::path root;
    core::ModelTable table = core::compiled_model_table();
    bool ready = false;

    Fixture() {
        std::string name = (fs::temp_directory_path() / "vorna-bench-XXXXXX").string();
        if (!::mkdtemp(name.data())) return;
        root = name;
        const fs::path folder = platform::model_folder(root);
        fs::create_directories(folder);
        const fs::path model = folder / table.rows[0].name;
        const auto written = platform::run_captured({.argv = {VORNA_TINY_MODEL_TOOL, "text", model.string()}}, minutes(2));
        if (!written || written->status != 0) return;
        const std::string bytes = read_all(model);
        table.rows[0].sha256 = core::sha256_hex(bytes);
        table.rows[0].size = bytes.size();

        std::mt19937_64 random(7);
        std::string block(std::size_t{1} << 20, '\0');
        core::Sha256 digest;
        std::ofstream large(folder / table.rows[2].name, std::ios::binary);
        for (int i = 0; i < 600; ++i) {
            for (std::size_t at = 0; at < block.size(); at += 8) {
                const std::uint64_t word = random();
                std::memcpy(block.data() + at, &word, 8);
            }
            digest.update(block);
            large.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        table.rows[2].sha256 = digest.finish_hex();
        table.rows[2].size = 600ull << 20;
        ready = static_cast<bool>(large.flush());
    }
    ~Fixture() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    fs::path model() const { return platform::model_folder(root) / table.rows[0].name; }
    fs::path large() const { return platform::model_folder(root) / table.rows[2].name; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ModelFullCheckOf600MB(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready) return state.SkipWithError("the model folder could not be made");
    for (auto _ : state) {
        platform::forget_verified_model(f.large());
        if (!platform::model_file_verified(platform::model_folder(f.root), f.table.rows[2]))
            state.SkipWithError("the check failed");
    }
}
BENCHMARK(BM_ModelFullCheckOf600MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Sha256sumOf600MB(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready) return state.SkipWithError("the model folder could not be made");
    for (auto _ : state) {
        auto run = platform::run_captured({.argv = {"sha256sum", f.large().string()}}, minutes(5));
        if (!run || run->status != 0) state.SkipWithError("sha256sum failed");
    }
}
BENCHMARK(BM_Sha256sumOf600MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// 2,000 characters of words the tiny model spells.
std::string two_thousand_characters(int seed) {
    static const char* const words[] = {"the", "file", "folder", "picture", "of", "a", "name", "42"};
    std::string text;
    for (int i = 0; text.size() < 2000; ++i) text += std::string(words[(i * 7 + seed) % 8]) + " ";
    text.resize(2000);
    return text;
}

void BM_EmbedDocumentThroughTheEngine(benchmark::State& state) {
    Fixture& f = fixture();
    const auto engine = f.ready ? platform::create_embedder(f.root, f.table, {.worker_argv = {VORNA_ENGINE_WORKER_PATH}})
                                : nullptr;
    if (!engine || !engine->embed_document("the file")) return state.SkipWithError("the engine did not load");
    int seed = 0;
    for (auto _ : state) benchmark::DoNotOptimize(engine->embed_document(two_thousand_characters(seed++ % 8)));
}
BENCHMARK(BM_EmbedDocumentThroughTheEngine)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_BareWorkerRuns(benchmark::State& state) {
    Fixture& f = fixture();
    platform::EngineWorker worker{platform::EngineWorkerOptions{.argv = {VORNA_ENGINE_WORKER_PATH}}};
    if (!f.ready || !worker.load(f.model().string(), std::nullopt)) return state.SkipWithError("the worker did not load");
    int seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(worker.run_text("title: none | text: " + two_thousand_characters(seed++ % 8)));
}
BENCHMARK(BM_BareWorkerRuns)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_InProcessRuns(benchmark::State& state) {
    Fixture& f = fixture();
    const auto model = f.ready ? platform::load_embedding_model(f.model().string(), std::nullopt) : nullptr;
    if (!model) return state.SkipWithError("the model did not load");
    int seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(model->run_text("title: none | text: " + two_thousand_characters(seed++ % 8)));
}
BENCHMARK(BM_InProcessRuns)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace bench_embedding_engine
