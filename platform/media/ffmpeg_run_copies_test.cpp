// Run copies of an installed build made of copies of the distribution's own
// programs (dynamically linked, so a copy runs), in a temporary home.
#include "platform/media/ffmpeg_run_copies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "test_support/child_process.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

mode_t mode_bits(const fs::path& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

int threads_named(std::string_view name) {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line == name) ++count;
    }
    return count;
}

// What the seams of one cache saw: runs that reached the copies' end, runs
// that ended, and a gate that holds chosen runs after copying.
struct RunEvents {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::uint64_t> copied;
    std::set<std::uint64_t> finished;
    std::set<std::uint64_t> held;
    Clock::time_point now = Clock::now();

    FfmpegRunSeams seams() {
        return {.now = [this] {
                    std::lock_guard lock(mutex);
                    return now;
                },
                .after_copy =
                    [this](std::uint64_t id) {
                        std::unique_lock lock(mutex);
                        copied.insert(id);
                        changed.notify_all();
                        changed.wait(lock, [&] { return !held.contains(id); });
                    },
                .finished =
                    [this](std::uint64_t id) {
                        std::lock_guard lock(mutex);
                        finished.insert(id);
                        changed.notify_all();
                    }};
    }
    bool wait_for(std::set<std::uint64_t>& events, std::uint64_t id) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, testing::event_patience, [&] { return events.contains(id); });
    }
    void release(std::uint64_t id) {
        std::lock_guard lock(mutex);
        held.erase(id);
        changed.notify_all();
    }
    void advance(std::chrono::seconds by) {
        std::lock_guard lock(mutex);
        now += by;
    }
};

class RunCopiesTest : public testing::TempFolderTest {
protected:
    void SetUp() override {
        env.set("HOME", home.string());
        fs::create_directories(home);
        fs::create_directories(install);
        fs::copy_file("/usr/bin/ffmpeg", install / "ffmpeg");
        fs::copy_file("/usr/bin/ffprobe", install / "ffprobe");
        std::ofstream(install / "LICENSE.txt") << "licence text\n";
        for (const char* name : {"LICENSE.txt", "ffmpeg", "ffprobe"}) {
            const std::string bytes = testing::read_file(install / name);
            digests.push_back(core::sha256_hex(bytes));
            files.push_back({.name = name, .size = bytes.size(), .executable = std::string_view(name) != "LICENSE.txt"});
        }
        for (std::size_t i = 0; i < files.size(); ++i) files[i].sha256 = digests[i];
        manifest = core::FfmpegManifest{.platform = "linux-x64", .files = files};
    }
    fs::path work_folder() const { return fs::canonical(home) / ".vorna-ffmpeg-run"; }
    std::vector<fs::path> run_folders() const {
        std::vector<fs::path> found;
        if (!fs::exists(work_folder())) return found;
        for (const auto& entry : fs::directory_iterator(work_folder())) found.push_back(entry.path());
        return found;
    }

    testing::ScopedEnv env;
    const fs::path home = temp / "home";
    const fs::path install = temp / "install";
    std::vector<std::string> digests;
    std::vector<core::FfmpegManifestFile> files;
    core::FfmpegManifest manifest;
    RunEvents events;
};

TEST_F(RunCopiesTest, ALookupStartsOneRunThenHandsOutTheVerifiedReadOnlyCopy) {
    FfmpegRunCopies copies(events.seams());
    events.held.insert(0);
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    ASSERT_TRUE(events.wait_for(events.copied, 0));
    EXPECT_EQ(threads_named("ffmpeg-run"), 1);
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    EXPECT_EQ(threads_named("ffmpeg-run"), 1);
    events.release(0);
    ASSERT_TRUE(events.wait_for(events.finished, 0));

    const auto folder = copies.check_installed(install, manifest);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), work_folder());
    const std::string prefix = "run-" + std::to_string(::getpid()) + "-";
    EXPECT_TRUE(folder->filename().string().starts_with(prefix)) << *folder;
    EXPECT_EQ(mode_bits(*folder), 0500);
    EXPECT_EQ(mode_bits(*folder / "ffmpeg"), 0500);
    EXPECT_EQ(mode_bits(*folder / "ffprobe"), 0500);
    EXPECT_EQ(mode_bits(*folder / "LICENSE.txt"), 0400);
    EXPECT_TRUE(ffmpeg_folder_verified(*folder, files));
    const auto version = testing::run_child({(*folder / "ffmpeg").string(), "-version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_TRUE(version.out.starts_with("ffmpeg version")) << version.out;
    EXPECT_EQ(copies.check_installed(install, manifest), folder);

    copies.remove_all();
    EXPECT_FALSE(fs::exists(*folder));
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
}

TEST_F(RunCopiesTest, ATamperedProgramFailsUntilItsFileChanges) {
    FfmpegRunCopies copies(events.seams());
    {
        std::fstream probe(install / "ffprobe", std::ios::in | std::ios::out | std::ios::binary);
        probe.seekp(1000);
        probe.put('\x5a');
    }
    struct timespec old_times[2] = {{.tv_sec = 1'000'000, .tv_nsec = 0}, {.tv_sec = 1'000'000, .tv_nsec = 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (install / "ffprobe").c_str(), old_times, 0), 0);
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    ASSERT_TRUE(events.wait_for(events.finished, 0));
    EXPECT_TRUE(run_folders().empty());
    // The same files failed: no run starts, so the next one is the second.
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    ASSERT_EQ(::utimensat(AT_FDCWD, (install / "ffprobe").c_str(), nullptr, 0), 0);
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    ASSERT_TRUE(events.wait_for(events.finished, 1));
    EXPECT_TRUE(run_folders().empty());
}

TEST_F(RunCopiesTest, AHungRunMakesWayAndItsLateResultIsDropped) {
    FfmpegRunCopies copies(events.seams());
    events.held.insert(0);
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    ASSERT_TRUE(events.wait_for(events.copied, 0));
    events.advance(std::chrono::seconds(599));
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    events.advance(std::chrono::seconds(1));
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    ASSERT_TRUE(events.wait_for(events.finished, 1));
    const auto second = copies.check_installed(install, manifest);
    ASSERT_TRUE(second);

    events.release(0);
    ASSERT_TRUE(events.wait_for(events.finished, 0));
    EXPECT_EQ(run_folders(), std::vector<fs::path>{*second});
    EXPECT_EQ(copies.check_installed(install, manifest), second);
    copies.remove_all();
    EXPECT_TRUE(run_folders().empty());
}

TEST_F(RunCopiesTest, ARunEndingAfterShutdownRemovesItsOwnFolder) {
    FfmpegRunCopies copies(events.seams());
    events.held.insert(0);
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
    ASSERT_TRUE(events.wait_for(events.copied, 0));
    ASSERT_EQ(run_folders().size(), 1u);
    copies.remove_all();
    events.release(0);
    ASSERT_TRUE(events.wait_for(events.finished, 0));
    EXPECT_TRUE(run_folders().empty());
    EXPECT_EQ(copies.check_installed(install, manifest), std::nullopt);
}

TEST_F(RunCopiesTest, TheLayoutMustBeExactlyTheManifestsFiles) {
    EXPECT_TRUE(ffmpeg_folder_matches_manifest(install, files));
    struct Case {
        const char* name;
        std::function<fs::path()> make; // gives the folder to test
    };
    const Case cases[] = {
        {"an extra note",
         [&] {
             std::ofstream(install / "notes.txt") << "mine";
             return install;
         }},
        {"a name in other letter case only",
         [&] {
             fs::remove(install / "notes.txt");
             fs::rename(install / "ffprobe", install / "FFPROBE");
             return install;
         }},
        {"a link to the folder",
         [&] {
             fs::rename(install / "FFPROBE", install / "ffprobe");
             fs::create_directory_symlink(install, temp / "linked");
             return temp / "linked";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = c.make();
        EXPECT_FALSE(ffmpeg_folder_matches_manifest(folder, files));
        FfmpegRunCopies copies(events.seams());
        EXPECT_EQ(copies.check_installed(folder, manifest), std::nullopt);
    }
    EXPECT_TRUE(ffmpeg_folder_verified(install, files));
    EXPECT_TRUE(events.finished.empty());
}

} // namespace
} // namespace vorna::platform
