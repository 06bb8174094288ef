// Indexing a generated document tree from empty (plain text, markup, PDF and
// word-processing packages in equal parts) beside recollindex with a fresh
// configuration over the same tree in the same run; then a rescan of the
// unchanged tree. VORNA_INDEX_BENCH_FILES sets the size (10,000 by default).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/sample_documents.h"
#include "content/index/content_index.h"
#include "content/indexer/folder_scan.h"
#include "core/search/document_text.h"
#include "platform/core_os/linux_core_os.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vorna::bench::prose;

std::size_t file_count() {
    const char* text = std::getenv("VORNA_INDEX_BENCH_FILES");
    return text ? std::stoul(text) : 10'000;
}

struct DocumentTree {
    fs::path base;
    fs::path tree;
    std::size_t files = 0;

    DocumentTree() {
        std::string pattern = (fs::temp_directory_path() / "vorna-index-bench-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
        tree = base / "tree";
        std::mt19937 rng(11);
        files = file_count();
        for (std::size_t i = 0; i < files; ++i) {
            const fs::path folder = tree / ("folder" + std::to_string(i / 500));
            if (i % 500 == 0) fs::create_directories(folder);
            const std::string n = "doc" + std::to_string(i);
            switch (i % 4) {
            case 0: std::ofstream(folder / (n + ".txt")) << prose(rng, 4000); break;
            case 1:
                std::ofstream(folder / (n + ".html"))
                    << "<html><head><title>" << n << "</title></head><body><p>" << prose(rng, 4000)
                    << "</p></body></html>";
                break;
            case 2: vorna::bench::write_pdf(folder / (n + ".pdf"), {prose(rng, 2500)}); break;
            case 3:
                std::ofstream(folder / (n + ".docx"), std::ios::binary) << vorna::bench::zip_archive(
                    {{"[Content_Types].xml", "<Types/>"},
                     {"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>" + prose(rng, 4000) +
                                               "</w:t></w:r></w:p></w:body></w:document>"}});
                break;
            }
        }
    }
    ~DocumentTree() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

const DocumentTree& document_tree() {
    static const DocumentTree instance;
    return instance;
}

double run_recollindex(const fs::path& config) {
    const std::string folder = config.string();
    const char* argv[] = {"recollindex", "-c", folder.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "recollindex", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_IndexTreeBesideRecollindex(benchmark::State& state) {
    const DocumentTree& documents = document_tree();
    static const vorna::platform::LinuxCoreOs os;
    int run = 0;
    for (auto _ : state) {
        const fs::path data = documents.base / ("data" + std::to_string(run));
        const fs::path config = documents.base / ("recoll" + std::to_string(run++));
        fs::create_directories(config);
        std::ofstream(config / "recoll.conf") << "topdirs = " << documents.tree.string() << "\nloglevel = 1\n";

        auto index = vorna::content::open_content_index(data.string());
        if (!index) {
            state.SkipWithError("the index cannot be opened");
            return;
        }
        auto context = vorna::content::IndexerContext::make(
            *index, std::make_shared<vorna::core::DiskFileSystem>(os), {});
        // Plain text and markup are read as the program reads them.
        context.text_reader = [](std::string_view path, vorna::base::UniqueFd fd, vorna::content::IndexKind) {
            return vorna::core::read_text_document(path, std::move(fd));
        };
        const auto options = vorna::content::batch_options_for(vorna::content::PowerState());
        std::atomic<bool> cancel{false};
        const std::string root = documents.tree.string();

        auto start = Clock::now();
        auto first = vorna::content::scan_folder(context, root, root, options, cancel, {});
        const double ours = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        auto again = vorna::content::scan_folder(context, root, root, options, cancel, {});
        const double rescan = std::chrono::duration<double>(Clock::now() - start).count();
        if (!first || !again || again->unchanged != first->added) {
            state.SkipWithError("the scans did not index the tree");
            return;
        }
        const double peer = run_recollindex(config);
        state.SetIterationTime(ours);
        state.counters["files"] = static_cast<double>(documents.files);
        state.counters["workers"] = static_cast<double>(options.workers);
        state.counters["ours_s"] = ours;
        state.counters["rescan_s"] = rescan;
        state.counters["recollindex_s"] = peer;
        state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    }
}
BENCHMARK(BM_IndexTreeBesideRecollindex)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
