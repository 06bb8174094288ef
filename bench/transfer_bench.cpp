// Copying trees through the transfer runner (staged in a work folder,
// compared with the source, recorded in the recovery journal, then renamed
// into place), beside `cp -a` of the same trees in the same run, and beside
// `cp -a` followed by `sync -f` (the journal flushes a copy to the disk
// before it records it as complete; cp alone leaves that to the kernel):
//   large: 1 GiB in eight files of 128 MiB
//   small: 20,000 files of 4 KiB in 100 folders
// The trees live in a temporary folder that is removed when the program ends.
// Each copy is deleted before the next one; on ext4 the creates that follow a
// mass delete are slower, so cp runs both before and after the runner's
// small-file copies to show that effect.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/no_trash.h"
#include "core/transfer/journal_store.h"
#include "core/transfers/transfer_runner.h"
#include "platform/core_os/linux_core_os.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

const std::string& bench_root() {
    static const std::string root = [] {
        char pattern[] = "/var/tmp/vorna-transfer-bench-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    // Registered once the path exists, so it runs before the path is destroyed.
    static const bool removed_at_exit = (std::atexit([] { stdfs::remove_all(root); }), true);
    (void)removed_at_exit;
    return root;
}

void write_file(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only as much of the pattern as the file takes: 20,000 small files must not each fill a MiB.
    std::vector<char> block(std::min<std::size_t>(size, 1 << 20));
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + path.size());
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = std::min(block.size(), size - done);
        done += static_cast<std::size_t>(::write(fd, block.data(), n));
    }
    ::close(fd);
}

const std::string& large_tree() {
    static const std::string tree = [] {
        const std::string path = bench_root() + "/large";
        stdfs::create_directory(path);
        for (int i = 0; i < 8; ++i) write_file(path + "/part-" + std::to_string(i), std::size_t{128} << 20);
        return path;
    }();
    return tree;
}

const std::string& small_tree() {
    static const std::string tree = [] {
        const std::string path = bench_root() + "/small";
        stdfs::create_directory(path);
        for (int folder = 0; folder < 100; ++folder) {
            const std::string sub = path + "/folder-" + std::to_string(folder);
            stdfs::create_directory(sub);
            for (int i = 0; i < 200; ++i) write_file(sub + "/file-" + std::to_string(i), 4096);
        }
        return path;
    }();
    return tree;
}

std::string fresh_destination() {
    const std::string destination = bench_root() + "/dest";
    stdfs::remove_all(destination);
    stdfs::create_directory(destination);
    return destination;
}

void copy_with_runner(benchmark::State& state, const std::string& tree, bool journal) {
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem fs(os);
    vorna::bench::NoTrash trash;
    std::shared_ptr<const vorna::core::TransferJournal> store;
    if (journal) store = std::make_shared<vorna::core::JournalStore>(bench_root() + "/journal");
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = fresh_destination();
        vorna::core::TransferJob job;
        job.operation.kind = vorna::core::OperationKind::Copy;
        job.operation.items = {tree};
        job.operation.destination = destination;
        state.ResumeTiming();
        auto run = vorna::core::run_transfer_job(job, fs, trash, store);
        if (!run.outcome.failures.empty()) state.SkipWithError("the copy failed");
    }
}

bool run_program(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// With `flushed`, the copy is also written through to the disk (`sync -f`
// on its file system), as the runner does before it records a copy as
// complete in the journal.
void copy_with_cp(benchmark::State& state, const std::string& tree, bool flushed = false) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = fresh_destination() + "/copy";
        state.ResumeTiming();
        if (!run_program({"cp", "-a", tree, destination})) state.SkipWithError("cp failed");
        if (flushed && !run_program({"sync", "-f", destination})) state.SkipWithError("sync failed");
    }
}

void BM_TransferCopyLarge(benchmark::State& state) { copy_with_runner(state, large_tree(), true); }
void BM_TransferCopyLargeNoJournal(benchmark::State& state) { copy_with_runner(state, large_tree(), false); }
void BM_CpLarge(benchmark::State& state) { copy_with_cp(state, large_tree()); }
void BM_CpLargeFlushed(benchmark::State& state) { copy_with_cp(state, large_tree(), true); }
void BM_TransferCopySmall(benchmark::State& state) { copy_with_runner(state, small_tree(), true); }
void BM_TransferCopySmallNoJournal(benchmark::State& state) { copy_with_runner(state, small_tree(), false); }
void BM_CpSmall(benchmark::State& state) { copy_with_cp(state, small_tree()); }
void BM_CpSmallFlushed(benchmark::State& state) { copy_with_cp(state, small_tree(), true); }
void BM_CpSmallAgain(benchmark::State& state) { copy_with_cp(state, small_tree()); }

BENCHMARK(BM_CpLarge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CpLargeFlushed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TransferCopyLarge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TransferCopyLargeNoJournal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CpSmall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CpSmallFlushed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TransferCopySmall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TransferCopySmallNoJournal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CpSmallAgain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
