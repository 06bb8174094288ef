#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/digest/sha256.h"
#include "core/json/json_form.h"
#include "core/update/feed_signing.h"
#include "core/update/package_verification.h"
#include "core/update/signed_feed.h"
#include "platform/update/curl_fetcher.h"
#include "platform/update/loopback_feed_server.h"
#include "platform/update/updater.h"
#include "test_support/child_process.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = core::UpdatePhase::Kind;

const core::FeedSigningKey install_key = core::signing_key_from_seed({9, 1});
const std::string new_root = "vorna-1.3.0-linux-x64";


// A production build 1.2.0 (41) installed in a real folder with the relaunch
// probe as its main executable, and release 1.3.0 (43) on the loopback
// feed: as an app package, and as a Debian package for the helper's route.
class UpdaterInstall : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    testing::ScopedEnv env;
    LoopbackFeedServer server = *LoopbackFeedServer::start();
    const core::UpdatePlatform platform{};
    fs::path install = temp / "apps/vorna";

    void SetUp() override {
        env.set("TMPDIR", temp.make_folder("tmp").string());
        env.set("VORNA_PROBE_LOG", (temp / "probe.log").string());
        env.set("VORNA_LOG", (temp / "instance.log").string());
        write_app(install, "confirm old");
        core::BuildIdentity identity = core::expected_build_identity("1.2.0", 41, platform, sources());
        identity.version = "1.3.0";
        identity.build = 43;
        write_app(temp / "tree" / new_root, "confirm new");
        std::ofstream(temp / "tree" / new_root / "vorna-build.json") << *core::json::to_json_compact(identity);
        const auto run = testing::run_child({"tar", "-czf", (temp / "p.tar.gz").string(), "-C",
                                             (temp / "tree").string(), new_root});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string package = testing::read_file(temp / "p.tar.gz");
        const std::string deb = "a Debian package";
        const std::string payload =
            R"({"v":1,"app":"vorna","releases":[{"version":"1.3.0","releasedAt":"2026-01-02T03:04:05Z","build":43,"notes":{"en":"n"},"packages":{"linux-x64":)" +
            package_entry("pkg.tar.gz", package) + R"(,"linux-x64-deb":)" + package_entry("pkg.deb", deb) + "}}]}";
        server.set_routes({{"/update-feed.json", core::signed_document(payload, install_key)},
                           {"/pkg.tar.gz", package},
                           {"/pkg.deb", deb}});
    }

    static std::string package_entry(std::string_view url, const std::string& bytes) {
        return R"({"url":")" + std::string(url) + R"(","bytes":)" + std::to_string(bytes.size()) + R"(,"sha256":")" +
               core::sha256_hex(bytes) + R"("})";
    }

    static void write_app(const fs::path& root, std::string_view mode) {
        fs::create_directories(root / "bin");
        fs::copy_file(VORNA_RELAUNCH_PROBE, root / "bin/vorna");
        fs::copy_file(VORNA_RELAUNCH_PROBE, root / "bin/vorna-explorer");
        std::ofstream(root / "bin/probe-mode") << mode;
    }

    core::UpdateSources sources() const {
        return {.keys = {install_key.public_text()}, .feed_url = server.base_url() + "/update-feed.json"};
    }

    std::shared_ptr<Updater> updater(bool debian = false, SystemPackageTools tools = {},
                                     std::string running_version = "1.2.0") const {
        return Updater::create({.running = {.version = std::move(running_version), .build = 41, .platform = platform},
                                .language = "en",
                                .data_folder = temp / "data",
                                .fetcher = std::make_shared<CurlFetcher>(),
                                .sources = sources(),
                                .installed_app = InstalledApp{.path = install, .platform = platform, .debian = debian},
                                .package_tools = std::move(tools)});
    }

    // Checks and prepares the release; the quiet mode records it for the next start.
    static void prepare(Updater& u, bool quiet = false) {
        if (quiet) ASSERT_FALSE(u.set_prefs({.optional_install = core::OptionalInstallMode::quiet}));
        ASSERT_EQ(u.check_now(core::check_trigger_automatic).kind, Kind::Available);
        const auto prepared = u.download_update({});
        ASSERT_TRUE(prepared) << prepared.error();
        ASSERT_EQ(u.snapshot().phase.kind, Kind::ReadyToInstall);
    }

    std::string probe_log() const { return testing::read_file(temp / "probe.log"); }
    std::string instance_log() const { return testing::read_file(temp / "instance.log"); }
    std::string result() const { return testing::read_file(temp / "data/update-result.json"); }
    bool installed() const {
        return testing::eventually([&] { return result() == R"({"phase":"installed","version":"1.3.0","channel":"production"})"; });
    }
};

TEST_F(UpdaterInstall, ThePreparedInstallWaitsForIdleFileWorkThenTheProgramEndsAndTheWorkerSwaps) {
    // The worker waits for the program to end: the program is a forked copy of this test.
    ASSERT_TRUE(testing::ends_well_in_forked_child([&] {
        auto u = updater();
        prepare(*u);
        if (::testing::Test::HasFatalFailure()) return false;
        int asked = 0;
        const auto handed = u->install_prepared(true, [&](std::uint64_t) { return ++asked >= 3; });
        return handed && *handed && asked == 3 && u->snapshot().phase.kind == Kind::Installing &&
               !u->prepared_install();
    }));
    ASSERT_TRUE(installed()) << result();
    ASSERT_TRUE(testing::eventually([&] { return probe_log().starts_with("new confirm marker=1"); })) << probe_log();
    ASSERT_TRUE(testing::eventually([&] { return fs::is_empty(temp / "tmp"); })) << "the worker removed its folder";
    EXPECT_TRUE(fs::exists(install / "vorna-build.json")) << "the new app is in place";
    std::size_t left = 0;
    for (const auto& entry : fs::directory_iterator(temp / "data/update-package")) left += entry.exists();
    EXPECT_EQ(left, 0u) << "the package and its feed copy are gone";
    EXPECT_EQ(testing::read_file(temp / "data/installed-files.sha256").rfind("# vorna-files build=43 install=" + install.string() + "\n", 0), 0u);
}

TEST_F(UpdaterInstall, AnInstallThatCannotStartStaysReadyAndSaysSo) {
    auto u = updater();
    prepare(*u);
    const fs::path feed = feed_copy_path(u->prepared_install()->archive);
    std::string text = testing::read_file(feed);
    text[text.find("1.3.0")] = '2';
    fs::remove(feed);
    std::ofstream(feed) << text;
    EXPECT_EQ(u->install_prepared(true, {}), std::unexpected(std::string("피드 서명이 맞지 않음")));
    const auto snapshot = u->snapshot();
    EXPECT_EQ(snapshot.phase.kind, Kind::ReadyToInstall);
    EXPECT_TRUE(snapshot.install_start_failed);
    EXPECT_TRUE(u->prepared_install());
    EXPECT_NE(instance_log().find("update install failed: 피드 서명이 맞지 않음"), std::string::npos);
}

TEST_F(UpdaterInstall, APendingInstallAtStartIsStartedOnlyWhenItBelongsHere) {
    auto u = updater();
    prepare(*u, true);
    const core::PendingInstall pending = *core::load_pending_install(temp / "data");

    // Paths that are not this app's update folders: the record goes, the paths stay.
    core::PendingInstall foreign = pending;
    foreign.stage = temp.make_folder("elsewhere/.vorna-update-0123456789abcdef");
    ASSERT_TRUE(core::save_pending_install(foreign, temp / "data"));
    EXPECT_FALSE(updater()->apply_pending_at_start());
    EXPECT_FALSE(fs::exists(temp / "data/update-pending.json"));
    EXPECT_TRUE(fs::exists(foreign.stage));
    EXPECT_TRUE(fs::exists(pending.stage));
    EXPECT_NE(instance_log().find("pending update record rejected: paths are not update folders"), std::string::npos);

    // A release that is no newer than the running one: dropped with its folders.
    ASSERT_TRUE(core::save_pending_install(pending, temp / "data"));
    EXPECT_FALSE(updater(false, {}, "1.4.0")->apply_pending_at_start());
    EXPECT_FALSE(fs::exists(pending.stage));
    EXPECT_FALSE(fs::exists(pending.archive));
    EXPECT_EQ(testing::read_file(install / "bin/probe-mode"), "confirm old");
}

TEST_F(UpdaterInstall, APendingInstallThatBelongsIsInstalledAtTheNextStart) {
    {
        auto u = updater();
        prepare(*u, true);
        ASSERT_TRUE(fs::exists(temp / "data/update-pending.json"));
        // The prepared install stays for the next start while the record names it.
        const fs::path stage = u->prepared_install()->stage;
        u->settle_prepared_install();
        EXPECT_TRUE(fs::exists(stage));
    }
    ASSERT_TRUE(testing::ends_well_in_forked_child([&] { return updater()->apply_pending_at_start(); }));
    ASSERT_TRUE(installed()) << result();
    EXPECT_FALSE(fs::exists(temp / "data/update-pending.json"));
    EXPECT_EQ(testing::read_file(install / "bin/probe-mode"), "confirm new");
}

TEST_F(UpdaterInstall, AStartWithNoInstallUnderWayRemovesTheTemporariesOfItsRecords) {
    const fs::path data = temp.make_folder("data");
    const std::string token(48, 'a');
    const std::vector<std::string> left = {"update-result.json." + token + ".tmp", "update-kept.json." + token + ".tmp",
                                           "installed-files.sha256." + token + ".tmp"};
    const std::vector<std::string> kept = {"installed-files.sha256", "update-result.json.mine.tmp",
                                           "notes.json." + token + ".tmp", "update-kept.json." + token + ".tmp.old"};
    for (const auto& name : left) std::ofstream(data / name) << R"({"phase":"inst)";
    for (const auto& name : kept) std::ofstream(data / name) << "x";
    EXPECT_FALSE(updater()->apply_pending_at_start());
    for (const auto& name : left) EXPECT_FALSE(fs::exists(data / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(data / name)) << name;
}

TEST_F(UpdaterInstall, SettlingDropsAPreparedInstallNoRecordNames) {
    auto u = updater();
    prepare(*u);
    const core::PendingInstall prepared = *u->prepared_install();
    u->settle_prepared_install();
    EXPECT_FALSE(u->prepared_install());
    EXPECT_FALSE(fs::exists(prepared.stage));
    EXPECT_FALSE(fs::exists(prepared.cache));
    EXPECT_FALSE(fs::exists(prepared.archive));
}

// The system package's route, with a stand-in pkexec that records its
// arguments, fills its error stream before it writes anything else, and
// ends with the status the test chooses.
class PackageRoute : public UpdaterInstall {
  protected:
    fs::path pkexec = temp / "bin/pkexec";
    std::string errors = std::string(70 * 1024, 'e') + "\n" + std::string(390, 'x') + " helper said no  \n";

    void stand_in(int status) {
        fs::create_directories(pkexec.parent_path());
        fs::remove(pkexec);
        std::ofstream(temp / "errors.txt") << errors;
        std::ofstream(pkexec) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (temp / "args.txt").string() << "'\ncat '"
                              << (temp / "errors.txt").string() << "' >&2\necho done\nexit " << status << "\n";
        ::chmod(pkexec.c_str(), 0755);
    }
    std::shared_ptr<Updater> package_updater() const { return updater(true, {.pkexec = pkexec}); }
};

TEST_F(PackageRoute, TheHelperInstallsAndTheNewAppStartsWaitingForThisProcess) {
    stand_in(0);
    auto u = package_updater();
    prepare(*u);
    const core::PendingInstall prepared = *u->prepared_install();
    EXPECT_TRUE(prepared.stage.empty()) << "nothing is unpacked for a system package";
    EXPECT_EQ(u->install_prepared(true, {}), true);
    EXPECT_EQ(testing::read_file(temp / "args.txt"),
              "/opt/vorna/bin/vorna\n--vorna-deb-update\n--version\n1.3.0\n--build\n43\n--feed\n" +
                  feed_copy_path(prepared.archive).string() + "\n--package\n" + prepared.archive.string() + "\n");
    EXPECT_EQ(result(), R"({"phase":"installed","version":"1.3.0","channel":"production"})");
    EXPECT_FALSE(fs::exists(prepared.archive));
    ASSERT_TRUE(testing::eventually([&] { return !probe_log().empty(); }));
    EXPECT_EQ(probe_log().rfind("old confirm marker=0 wait=" + std::to_string(::getpid()) + " ", 0), 0u) << probe_log();
}

TEST_F(PackageRoute, ADismissedApprovalKeepsTheUpdatePreparedAndAFailureShowsTheHelpersLastWords) {
    stand_in(126);
    auto u = package_updater();
    prepare(*u);
    EXPECT_EQ(u->install_prepared(true, {}), false);
    EXPECT_EQ(u->snapshot().phase.kind, Kind::ReadyToInstall);
    EXPECT_FALSE(u->snapshot().install_start_failed);
    EXPECT_TRUE(u->prepared_install());
    EXPECT_TRUE(fs::exists(u->prepared_install()->archive));
    EXPECT_NE(instance_log().find("update approval dismissed"), std::string::npos);

    stand_in(1);
    const auto failed = u->install_prepared(true, {});
    ASSERT_FALSE(failed);
    const std::string trimmed = errors.substr(0, errors.size() - 3);
    EXPECT_EQ(failed.error(), "설치 도우미 종료 Some(1): " + trimmed.substr(trimmed.size() - 400));
    EXPECT_TRUE(u->snapshot().install_start_failed);

    fs::remove(pkexec);
    EXPECT_EQ(u->install_prepared(true, {}), std::unexpected(std::string("pkexec 없음")));
}

} // namespace
} // namespace vorna::platform
