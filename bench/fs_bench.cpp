// Listing a folder of 100,000 files with their metadata, beside a plain
// readdir + statx loop over the same folder, so the two figures of one run
// can be compared directly.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/fs/local_file_system.h"
#include "platform/core_os/linux_core_os.h"

namespace {

const std::string& big_folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/vorna-bench-XXXXXX";
        std::string folder = ::mkdtemp(pattern);
        for (int i = 0; i < 100'000; ++i) {
            const std::string name = folder + "/file-" + std::to_string(i) + ".txt";
            ::close(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        }
        return folder;
    }();
    // Registered once the path is whole, so the clean-up runs before it is destroyed.
    static const bool removed_at_exit = (std::atexit([] { std::filesystem::remove_all(big_folder()); }), true);
    (void)removed_at_exit;
    return path;
}

void BM_ReadDirWithMetadata(benchmark::State& state) {
    const auto& folder = big_folder();
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem disk(os);
    for (auto _ : state) {
        auto entries = disk.read_dir(folder);
        benchmark::DoNotOptimize(entries->size());
    }
}
BENCHMARK(BM_ReadDirWithMetadata)->Unit(benchmark::kMillisecond);

void BM_PlainReaddirStatx(benchmark::State& state) {
    const auto& folder = big_folder();
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        const int fd = ::dirfd(dir);
        std::size_t count = 0;
        std::uint64_t total = 0;
        while (const dirent* entry = ::readdir(dir)) {
            struct statx sx{};
            if (::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0) {
                total += sx.stx_size + static_cast<std::uint64_t>(sx.stx_mtime.tv_sec);
                ++count;
            }
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(count + total);
    }
}
BENCHMARK(BM_PlainReaddirStatx)->Unit(benchmark::kMillisecond);

} // namespace
