// The FFmpeg install end to end: a build made of the distribution's own
// programs, packed by tar and xz, served by a loopback HTTPS server and
// fetched by the real curl into a temporary home and data folder.
#include "platform/media/ffmpeg_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <thread>

#include <gtest/gtest.h>

#include "platform/app_env/data_folder.h"
#include "platform/media/component_sources.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "testing/ffmpeg_archive_fixture.h"
#include "test_support/child_process.h"
#include "test_support/loopback_https_server.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using Code = core::FfmpegInstallState::Code;
using State = core::FfmpegInstallState;

mode_t permission_bits(const fs::path& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One archive for the whole suite: packing a real build takes a while.
struct ServedBuild {
    testing::TempFolder folder;
    testing::FfmpegBuildFiles build;
    std::string archive_name;
    std::string bytes = testing::pack_ffmpeg_build(folder, build, "tar.xz", archive_name);
};

struct InstallOutcome {
    FfmpegInstallResult result;
    std::vector<State> progress;
};

class FfmpegInstallTest : public testing::TempFolderTest {
protected:
    static void SetUpTestSuite() { served = new ServedBuild(); }
    static void TearDownTestSuite() { delete served; }

    void SetUp() override {
        testing::pin_ffmpeg_build(pinned, served->build, served->archive_name, served->bytes);
        server.serve("/" + served->archive_name, served->bytes);
        home = temp.make_folder("home");
        ::chmod(home.c_str(), 0700);
        use_data_folder(temp.path() / "data");
        env.set("HOME", home.string()).set("CURL_CA_BUNDLE", server.ca_bundle().string());
    }

    void use_data_folder(const fs::path& data) {
        data_dir = data;
        env.set("VORNA_DATA_DIR", data.string());
        install = tool_install_dir(data, ffmpeg_tool_name, ffmpeg_build_version);
    }

    FfmpegInstallRun run_of(std::function<void(const State&)> on_progress = {}) {
        return {.install_folder = install,
                .manifest = &pinned.manifest,
                .base_addresses = {server.url("/")},
                .curl = curl_candidates,
                .cancel = &cancel,
                .progress = std::move(on_progress)};
    }

    InstallOutcome install_now(FfmpegInstallRun run) {
        InstallOutcome outcome;
        auto seen = std::move(run.progress);
        run.progress = [&](const State& state) {
            outcome.progress.push_back(state);
            if (seen) seen(state);
        };
        outcome.result = install_ffmpeg_into(run);
        return outcome;
    }
    InstallOutcome install_now() { return install_now(run_of()); }

    fs::path work_folder() const { return home / ".vorna-ffmpeg-run"; }

    // Nothing of a run is left: no download folder, no staging folder.
    void expect_no_leftovers() {
        for (const std::string& name : entries_of(work_folder())) EXPECT_FALSE(name.starts_with("download-")) << name;
        for (const std::string& name : entries_of(install.parent_path())) EXPECT_FALSE(name.starts_with(".download")) << name;
    }

    static inline ServedBuild* served = nullptr;
    testing::OwnedFfmpegManifest pinned;
    testing::LoopbackHttpsServer server;
    testing::ScopedEnv env;
    fs::path home;
    fs::path data_dir;
    fs::path install;
    std::atomic<bool> cancel{false};
};

TEST_F(FfmpegInstallTest, DownloadsVerifiesAndPlacesABuildWhoseRunCopyProbesAVideo) {
    const InstallOutcome outcome = install_now();
    ASSERT_TRUE(outcome.result) << outcome.result.error().text;
    EXPECT_EQ(*outcome.result, install);

    ASSERT_GE(outcome.progress.size(), 2u);
    EXPECT_EQ(outcome.progress.back(), (State{.code = Code::verifying}));
    const State& downloaded = outcome.progress[outcome.progress.size() - 2];
    EXPECT_EQ(downloaded, (State{.code = Code::downloading, .done = served->bytes.size(), .total = served->bytes.size()}));
    for (std::size_t i = 0; i + 1 < outcome.progress.size(); ++i) EXPECT_EQ(outcome.progress[i].code, Code::downloading);

    EXPECT_EQ(permission_bits(install), 0700u);
    EXPECT_EQ(entries_of(install), (std::vector<std::string>{"LICENSE.txt", "ffmpeg", "ffprobe"}));
    EXPECT_EQ(permission_bits(install / "LICENSE.txt"), 0644u);
    EXPECT_EQ(permission_bits(install / "ffmpeg"), 0755u);
    EXPECT_EQ(permission_bits(install / "ffprobe"), 0755u);
    expect_no_leftovers();

    // The verified run copy, never the installed file, is what runs (a run
    // cache of this test's own: the process's one is shut down only once).
    FfmpegRunCopies copies;
    std::optional<fs::path> run_folder;
    const auto deadline = std::chrono::steady_clock::now() + testing::event_patience;
    while (!(run_folder = copies.check_installed(install, pinned.manifest)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(run_folder);
    const fs::path video = temp / "clip.mp4";
    ASSERT_EQ(testing::run_child({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48",
                                  "-y", video.string()})
                  .exit_code,
              0);
    const testing::ChildResult probed = testing::run_child(
        {(*run_folder / "ffprobe").string(), "-v", "error", "-show_entries", "stream=width", "-of", "csv=p=0", video.string()});
    EXPECT_EQ(probed.exit_code, 0) << probed.err;
    EXPECT_EQ(probed.out, "64\n");
    copies.remove_all();
    EXPECT_FALSE(fs::exists(*run_folder));
}

TEST_F(FfmpegInstallTest, ACompleteInstallIsTakenAsItIsWithoutDownloading) {
    ASSERT_TRUE(install_now().result);
    const int requests = server.requests();
    const InstallOutcome again = install_now();
    ASSERT_TRUE(again.result);
    EXPECT_TRUE(again.progress.empty());
    EXPECT_EQ(server.requests(), requests);
}

TEST_F(FfmpegInstallTest, SomethingAtTheInstallPathIsNeverReplaced) {
    const std::string existing = "이미 있는 폴더는 바꾸지 않습니다. 지운 뒤 다시 받으십시오: " + install.string();
    struct Case {
        const char* name;
        std::function<void()> lay_out;
    };
    const Case cases[] = {
        {"an empty folder", [&] { fs::create_directories(install); }},
        {"a foreign folder",
         [&] {
             fs::create_directories(install);
             std::ofstream(install / "README") << "mine";
         }},
        {"a file", [&] {
             fs::create_directories(install.parent_path());
             std::ofstream(install) << "a file";
         }},
        {"a link", [&] {
             fs::create_directories(install.parent_path());
             fs::create_directory_symlink(temp.path(), install);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::remove_tree_no_follow(data_dir);
        c.lay_out();
        const auto before = entries_of(install);
        const InstallOutcome outcome = install_now();
        ASSERT_FALSE(outcome.result);
        EXPECT_EQ(outcome.result.error(), (State{.code = Code::placing_failed, .text = existing}));
        EXPECT_EQ(entries_of(install), before);
        EXPECT_EQ(server.requests(), 0);
    }
}

TEST_F(FfmpegInstallTest, RefusedRunsReportTheirStateAndLeaveNothingBehind) {
    const fs::path content_search = data_dir / "content-search";
    struct Case {
        const char* name;
        std::function<FfmpegInstallRun()> prepare;
        State expected;
        bool downloads = false; // the archive was fetched whole
    };
    const Case cases[] = {
        {"an archive of another digest",
         [&] {
             pinned.manifest.archive_sha256 = pinned.keep(std::string(64, 'a'));
             return run_of();
         },
         {.code = Code::invalid_file},
         true},
        {"no curl",
         [&] {
             static constexpr std::string_view missing[] = {"/nonexistent/curl"};
             FfmpegInstallRun run = run_of();
             run.curl = missing;
             return run;
         },
         {.code = Code::tool_missing, .text = "curl"}},
        {"no address",
         [&] {
             FfmpegInstallRun run = run_of();
             run.base_addresses.clear();
             return run;
         },
         {.code = Code::download_failed, .text = "주소가 없습니다."}},
        {"content-search with the set-group-id bit",
         [&] {
             fs::create_directories(content_search);
             ::chmod(content_search.c_str(), 02770);
             return run_of();
         },
         {.code = Code::unsafe_folder, .text = content_search.string()}},
        {"a home below a folder others may write to",
         [&] {
             const fs::path open = temp.make_folder("open");
             ::chmod(open.c_str(), 0777);
             const fs::path inner = temp.make_folder("open/home");
             env.set("HOME", inner.string());
             return run_of();
         },
         {.code = Code::placing_failed, .text = "이 사용자 전용 작업 폴더를 확인하지 못했습니다."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::remove_tree_no_follow(data_dir);
        env.set("HOME", home.string());
        const auto pinned_digest = pinned.manifest.archive_sha256;
        const InstallOutcome outcome = install_now(c.prepare());
        pinned.manifest.archive_sha256 = pinned_digest;
        ASSERT_FALSE(outcome.result);
        EXPECT_EQ(outcome.result.error(), c.expected);
        for (const State& state : outcome.progress) EXPECT_EQ(state.code, Code::downloading);
        if (c.downloads) {
            ASSERT_FALSE(outcome.progress.empty());
            EXPECT_EQ(outcome.progress.back().done, served->bytes.size());
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(install)));
        expect_no_leftovers();
    }
}

TEST_F(FfmpegInstallTest, AGroupWritableFolderOnTheWayIsNarrowedAndTheInstallGoesOn) {
    const fs::path content_search = data_dir / "content-search";
    fs::create_directories(content_search);
    ::chmod(content_search.c_str(), 0770);
    ASSERT_TRUE(install_now().result);
    EXPECT_EQ(permission_bits(content_search), 0750u);
}

TEST_F(FfmpegInstallTest, ACancelDuringTheDownloadLeavesNoDownloadFolder) {
    const InstallOutcome outcome = install_now(run_of([&](const State& state) {
        if (state.code == Code::downloading && state.done > 0) cancel = true;
    }));
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error(), (State{.code = Code::cancelled}));
    expect_no_leftovers();
    EXPECT_EQ(entries_of(install.parent_path()), std::vector<std::string>{});
}

TEST_F(FfmpegInstallTest, ADataFolderOnAnotherFileSystemIsFilledByCopying) {
    auto other = testing::temp_folder_on_another_device(home);
    if (!other) GTEST_SKIP() << "no second file system here";
    use_data_folder(other->path() / "data");
    const InstallOutcome outcome = install_now();
    ASSERT_TRUE(outcome.result) << outcome.result.error().text;
    EXPECT_TRUE(ffmpeg_folder_verified(install, pinned.manifest.files));
    EXPECT_EQ(permission_bits(install), 0700u);
    EXPECT_EQ(permission_bits(install / "ffmpeg"), 0755u);
    expect_no_leftovers();
}

TEST_F(FfmpegInstallTest, OfTwoInstallsAtOnceOneWinsAndTheOtherFindsTheFolderTaken) {
    // Both wait for each other once their archive is in, so both place.
    std::barrier both_verifying(2);
    auto run = [&] {
        return install_now(run_of([&](const State& state) {
            if (state.code == Code::verifying) both_verifying.arrive_and_wait();
        }));
    };
    InstallOutcome first, second;
    std::thread other([&] { second = run(); });
    first = run();
    other.join();
    ASSERT_NE(first.result.has_value(), second.result.has_value());
    const InstallOutcome& lost = first.result ? second : first;
    EXPECT_EQ(lost.result.error(),
              (State{.code = Code::placing_failed,
                     .text = "이미 있는 폴더는 바꾸지 않습니다. 지운 뒤 다시 받으십시오: " + install.string()}));
    EXPECT_TRUE(ffmpeg_folder_verified(install, pinned.manifest.files));
    expect_no_leftovers();
}

TEST_F(FfmpegInstallTest, TheDevelopmentOverrideIsReadOnlyWithItsOwnDataFolder) {
    const fs::path file = temp.write_file("components.json", testing::dev_components_json(pinned.manifest, server.url("/")));
    env.set("VORNA_DEV_COMPONENTS", file.string());
    const core::DevComponents read = read_dev_components();
    ASSERT_TRUE(read.ffmpeg);
    EXPECT_EQ(read.ffmpeg->base, server.url("/"));
    EXPECT_EQ(read.ffmpeg->manifest.archive_sha256, pinned.manifest.archive_sha256);
    ASSERT_EQ(read.ffmpeg->manifest.files.size(), 3u);
    EXPECT_EQ(read.ffmpeg->manifest.files[1].name, "ffmpeg");

    env.set("VORNA_DATA_DIR", std::nullopt);
    EXPECT_FALSE(read_dev_components().ffmpeg);
    env.set("VORNA_DATA_DIR", data_dir.string());
    testing::TempFolder bad;
    env.set("VORNA_DEV_COMPONENTS", bad.write_file("bad.json", "{\"ffmpeg\": {\"base\": \"http://x/\"}}").string());
    EXPECT_FALSE(read_dev_components().ffmpeg);
}

} // namespace
} // namespace vorna::platform
