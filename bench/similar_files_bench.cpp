// "Find Similar Files" over 10,000 indexed documents: the window's whole
// answer (the results sheet built from the index) beside the content
// search's own similar-files lookup alone. The documents and their stored
// vectors are built once under the temporary folder and kept for the next run.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/index/content_index.h"
#include "content/search/content_searcher.h"
#include "content/search/similar_files.h"
#include "core/fs/item_kind.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/context_commands_semantic.h"

namespace {

using namespace vorna;
namespace fs = std::filesystem;

constexpr int document_count = 10'000;
constexpr int documents_per_folder = 100;
constexpr std::size_t width = 256;
constexpr int runs = 21;

const fs::path bench_home = fs::temp_directory_path() / "vorna-similar-files-bench";

// The stored vectors answer; nothing is embedded while measuring.
class StoredOnly final : public content::Embedder {
public:
    bool supports_media() const override { return false; }
    std::expected<std::vector<float>, std::string> embed_media(content::MediaInputKind, std::string_view) const override {
        return std::unexpected("none");
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view) const override {
        return std::unexpected("none");
    }
    std::size_t dimensions() const override { return width; }
};

std::vector<float> unit_vector(std::mt19937& rng) {
    std::normal_distribution<float> normal;
    std::vector<float> vector(width);
    float sum = 0;
    for (float& value : vector) {
        value = normal(rng);
        sum += value * value;
    }
    for (float& value : vector) value /= std::sqrt(sum);
    return vector;
}

content::SharedContentIndex build_index() {
    const fs::path files = bench_home / "corpus";
    auto opened = content::open_content_index((bench_home / "explorer").string());
    if (!opened) std::abort();
    if (fs::exists(bench_home / "index.done")) return *opened;
    std::mt19937 rng(7);
    const std::atomic<bool> stopped{false};
    for (int i = 0; i < document_count; ++i) {
        const fs::path folder = files / ("d" + std::to_string(i / documents_per_folder));
        if (i % documents_per_folder == 0) fs::create_directories(folder);
        const fs::path path = folder / ("doc" + std::to_string(i) + ".txt");
        const std::string text = "document number " + std::to_string(i);
        std::ofstream(path) << text;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) std::abort();
        content::StoreRequest request;
        request.text = text;
        request.vector = unit_vector(rng);
        const content::FileStamp stamp{status.st_size,
                                       core::epoch_seconds(status.st_mtim.tv_sec, status.st_mtim.tv_nsec).value_or(0.0)};
        auto stored = (*opened)->with_write_txn_store(stopped, path.string(), std::nullopt, 2, stamp, request);
        if (!stored || !*stored) std::abort();
    }
    std::ofstream(bench_home / "index.done") << "";
    return *opened;
}

double percentile(std::vector<double> times, double p) {
    std::sort(times.begin(), times.end());
    return times[static_cast<std::size_t>(p * static_cast<double>(times.size() - 1))];
}

void BM_FindSimilarFiles(benchmark::State& state) {
    static const content::SharedContentIndex index = build_index();
    static const platform::LinuxCoreOs os;
    const auto searcher = std::make_shared<content::ContentSearcher>(content::ContentSearcherParts{
        .index = index, .fs = std::make_shared<core::DiskFileSystem>(os), .embedder = std::make_shared<StoredOnly>()});
    const std::string root = (bench_home / "corpus").string();
    const std::string source = root + "/d42/doc4217.txt";
    const ui::SemanticRequest request{.kind = ui::SemanticKind::find_similar, .path = source, .root = root, .search = searcher};
    std::vector<double> sheet, lookup;
    std::size_t rows = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            auto start = std::chrono::steady_clock::now();
            const ui::sheet::SimilarFiles answer = ui::build_semantic_sheet(request);
            sheet.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            rows = answer.items.size();
            start = std::chrono::steady_clock::now();
            const auto hits = content::similar_files(*searcher, root, source, ui::similar_files_limit);
            lookup.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(hits);
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["sheet_p50_ms"] = percentile(sheet, 0.5);
    state.counters["sheet_p95_ms"] = percentile(sheet, 0.95);
    state.counters["similar_files_p50_ms"] = percentile(lookup, 0.5);
    state.counters["similar_files_p95_ms"] = percentile(lookup, 0.95);
}

} // namespace

BENCHMARK(BM_FindSimilarFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
