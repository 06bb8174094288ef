// Archive tasks beside the peer tools, on the same files in the same run:
//   extract a 1 GiB tar.zst (eight files of 128 MiB)   beside `bsdtar -xf`
//   extract a ZIP of 20,000 small files in 100 folders  beside `bsdtar -xf`
//   compress that tree of 20,000 files into a ZIP       beside `zip -qr -6`
// Our extraction goes through the whole task: work folder, safe names,
// limits and the final publish; our compress plans, re-checks each item and
// publishes. The fixtures live in a temporary folder removed at exit; each
// result is deleted before the next run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/compressible_file.h"

#include "core/transfers/archive_extraction.h"
#include "core/transfers/zip_creation.h"
#include "platform/core_os/linux_core_os.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

const std::string& archive_bench_root() {
    static const std::string root = [] {
        char pattern[] = "/var/tmp/vorna-archive-bench-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    static const bool removed_at_exit = (std::atexit([] { stdfs::remove_all(root); }), true);
    (void)removed_at_exit;
    return root;
}

bool run_peer(std::vector<std::string> args, const std::string& folder) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string& large_tar_zst() {
    static const std::string archive = [] {
        const std::string tree = archive_bench_root() + "/large";
        stdfs::create_directory(tree);
        for (int i = 0; i < 8; ++i)
            vorna::bench::write_compressible_file(tree + "/part-" + std::to_string(i), std::size_t{128} << 20, static_cast<unsigned>(i));
        const std::string path = archive_bench_root() + "/large.tar.zst";
        run_peer({"tar", "--zstd", "-cf", path, "large"}, archive_bench_root());
        stdfs::remove_all(tree);
        return path;
    }();
    return archive;
}

const std::string& small_tree() {
    static const std::string tree = [] {
        const std::string path = archive_bench_root() + "/small";
        stdfs::create_directory(path);
        for (int folder = 0; folder < 100; ++folder) {
            const std::string sub = path + "/folder-" + std::to_string(folder);
            stdfs::create_directory(sub);
            for (int i = 0; i < 200; ++i)
                vorna::bench::write_compressible_file(sub + "/file-" + std::to_string(i) + ".txt", 1024 + (i * 37) % 4096,
                                  static_cast<unsigned>(folder * 200 + i));
        }
        return path;
    }();
    return tree;
}

const std::string& small_zip() {
    static const std::string archive = [] {
        const std::string path = archive_bench_root() + "/small.zip";
        run_peer({"zip", "-qr", "-6", path, "small"}, stdfs::path(small_tree()).parent_path().string());
        return path;
    }();
    return archive;
}

std::string fresh_destination() {
    const std::string destination = archive_bench_root() + "/dest";
    stdfs::remove_all(destination);
    stdfs::create_directory(destination);
    return destination;
}

void extract_ours(benchmark::State& state, const std::string& archive) {
    vorna::platform::LinuxCoreOs os;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = fresh_destination();
        state.ResumeTiming();
        auto result = vorna::core::extract_archive(os, archive, destination, false, {.password = {}, .keep_times = true},
                                                   cancel, [](const vorna::core::ProgressReport&) {});
        if (!result) state.SkipWithError("the extraction failed");
    }
}

void extract_with_bsdtar(benchmark::State& state, const std::string& archive) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = fresh_destination();
        state.ResumeTiming();
        if (!run_peer({"bsdtar", "-xf", archive}, destination)) state.SkipWithError("bsdtar failed");
    }
}

void BM_ArchiveExtractLargeTarZst(benchmark::State& state) { extract_ours(state, large_tar_zst()); }
void BM_BsdtarExtractLargeTarZst(benchmark::State& state) { extract_with_bsdtar(state, large_tar_zst()); }
void BM_ArchiveExtractSmallZip(benchmark::State& state) { extract_ours(state, small_zip()); }
void BM_BsdtarExtractSmallZip(benchmark::State& state) { extract_with_bsdtar(state, small_zip()); }

void BM_ArchiveCompressSmallTree(benchmark::State& state) {
    vorna::platform::LinuxCoreOs os;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const std::string tree = small_tree();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = fresh_destination();
        state.ResumeTiming();
        auto made = vorna::core::create_zip_archive(os, destination, {tree}, "small", cancel,
                                                    [](const vorna::core::ProgressReport&) {});
        if (!made) state.SkipWithError("the compress failed");
    }
}

void BM_ZipCompressSmallTree(benchmark::State& state) {
    const std::string tree = small_tree();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = fresh_destination();
        state.ResumeTiming();
        if (!run_peer({"zip", "-qr", "-6", destination + "/small.zip", "small"},
                      stdfs::path(tree).parent_path().string()))
            state.SkipWithError("zip failed");
    }
}

BENCHMARK(BM_BsdtarExtractLargeTarZst)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ArchiveExtractLargeTarZst)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarExtractSmallZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ArchiveExtractSmallZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ZipCompressSmallTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ArchiveCompressSmallTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
