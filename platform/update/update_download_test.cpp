#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "core/update/feed_signing.h"
#include "core/update/signed_feed.h"
#include "platform/update/curl_fetcher.h"
#include "platform/update/loopback_feed_server.h"
#include "platform/update/update_folders.h"
#include "platform/update/updater.h"
#include "test_support/child_process.h"
#include "test_support/faulty_http_server.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using Kind = core::UpdatePhase::Kind;
namespace fs = std::filesystem;

const core::FeedSigningKey download_key = core::signing_key_from_seed({7, 1});
const std::string dev_root = "vorna-dev-1.3.0-linux-x64";

// The start of an ELF file of the given class (2: 64-bit) for x86-64.
std::string elf_header(char elf_class) {
    std::string elf(64, '\0');
    elf[0] = 0x7f, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = elf_class, elf[18] = 62;
    return elf;
}

// curl fetches the feed from the feed's server and the package from another one.
class PackageElsewhere final : public core::UpdateFetcher {
  public:
    explicit PackageElsewhere(std::string package_url) : package_url_(std::move(package_url)) {}
    std::expected<std::string, core::FetchError> fetch_bytes(std::string_view url, std::string_view accept,
                                                             std::uint64_t max_bytes,
                                                             core::FetchTimeLimit time_limit) const override {
        return curl_.fetch_bytes(url, accept, max_bytes, time_limit);
    }
    std::expected<void, core::FetchError> download_to_file(std::string_view, const std::filesystem::path& destination,
                                                           std::uint64_t max_bytes, core::FetchTimeLimit time_limit,
                                                           const core::DownloadProgress& progress,
                                                           std::stop_token stop) const override {
        return curl_.download_to_file(package_url_, destination, max_bytes, time_limit, progress, std::move(stop));
    }

  private:
    CurlFetcher curl_;
    std::string package_url_;
};

class UpdateDownload : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    testing::ScopedEnv env;
    LoopbackFeedServer server = *LoopbackFeedServer::start();
    std::string package;
    const core::UpdatePlatform platform{.channel = 1};

    void SetUp() override {
        env.set("TMPDIR", temp.make_folder("tmp").string());
        temp.make_folder("apps/vorna-dev");
        for (const char* name : {"bin/vorna-dev", "bin/vorna-dev-explorer"}) write_executable(name, elf_header(2));
        temp.write_file("tree/" + dev_root + "/vorna-build.json",
                        R"({"channel":"dev","version":"1.3.0","build":43,"arch":"x64","app":"vorna","os":"linux","feed":")" +
                            feed_url() + R"(","keys":[")" + core::key_id(download_key.public_key) + R"("]})");
        pack_and_serve();
    }

    void write_executable(const std::string& name, const std::string& bytes) {
        std::filesystem::remove(temp / "tree" / dev_root / name);
        const auto path = temp.write_file("tree/" + dev_root + "/" + name, bytes);
        ::chmod(path.c_str(), 0755);
    }
    // Packs the tree with GNU tar and serves it as the feed lists it.
    void pack_and_serve() {
        std::filesystem::remove(temp / "p.tar.gz");
        const auto run = testing::run_child({"tar", "-czf", (temp / "p.tar.gz").string(), "-C",
                                             (temp / "tree").string(), dev_root});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        package = testing::read_file(temp / "p.tar.gz");
        serve(package, package);
    }

    std::string feed_url() const { return server.base_url() + "/update-feed.json"; }

    // The feed names `listed`; the server hands out `served`.
    void serve(const std::string& listed, const std::string& served) {
        const std::string payload =
            R"({"v":1,"app":"vorna","releases":[{"version":"1.3.0","releasedAt":"2026-01-02T03:04:05Z","build":43,"notes":{"en":"n"},"packages":{"linux-x64":{"url":"pkg.tar.gz","bytes":)" +
            std::to_string(listed.size()) + R"(,"sha256":")" + core::sha256_hex(listed) + R"("}}}]})";
        server.set_routes({{"/update-feed.json", core::signed_document(payload, download_key)}, {"/pkg.tar.gz", served}});
    }

    std::shared_ptr<Updater> updater(std::optional<std::filesystem::path> data, std::optional<InstalledApp> installed,
                                     std::shared_ptr<const core::UpdateFetcher> fetcher = std::make_shared<CurlFetcher>()) {
        return Updater::create({.running = {.version = "1.2.0", .build = 41, .platform = platform},
                                .language = "en",
                                .data_folder = std::move(data),
                                .fetcher = std::move(fetcher),
                                .sources = {.keys = {download_key.public_text()}, .feed_url = feed_url()},
                                .installed_app = std::move(installed)});
    }
    std::shared_ptr<Updater> updater() {
        return updater(temp / "data", InstalledApp{.path = temp / "apps/vorna-dev", .platform = platform});
    }

    std::size_t entries(const std::filesystem::path& folder) const {
        std::error_code error;
        std::size_t count = 0;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
        return count;
    }
};

TEST_F(UpdateDownload, TheSignedPackageIsPreparedBesideTheApp) {
    auto u = updater();
    ASSERT_EQ(u->check_now(core::check_trigger_automatic).kind, Kind::Available);
    std::vector<std::uint8_t> percents;
    const auto outcome = u->download_update([&](std::uint8_t p) { percents.push_back(p); });
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, 1) << "found by the automatic check, announced now";
    EXPECT_EQ(u->snapshot().phase.kind, Kind::ReadyToInstall);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    const auto prepared = u->prepared_install();
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->candidate, prepared->stage / dev_root);
    EXPECT_EQ(prepared->install, temp / "apps/vorna-dev");
    EXPECT_EQ(prepared->stage.parent_path(), temp / "apps");
    EXPECT_TRUE(std::filesystem::exists(prepared->candidate / "bin/vorna-dev-explorer"));
    EXPECT_EQ(testing::read_file(prepared->archive), package);
    struct stat status {};
    ::stat((temp / "data/update-package").c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ::stat(prepared->cache.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "the worker's folder in the shared temporary folder is private";
    EXPECT_FALSE(std::filesystem::exists(temp / "data/update-pending.json"));
}

TEST_F(UpdateDownload, APreparedInstallWhoseFeedCopyChangedNoLongerVerifies) {
    auto u = updater();
    ASSERT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
    ASSERT_TRUE(u->download_update({}));
    const auto prepared = u->prepared_install();
    ASSERT_TRUE(prepared);
    const InstalledApp installed{.path = temp / "apps/vorna-dev", .platform = platform};
    const core::UpdateSources sources{.keys = {download_key.public_text()}, .feed_url = feed_url()};
    EXPECT_TRUE(u->verify_candidate(*prepared, installed, sources)) << "verified again before an install";
    const auto copy = feed_copy_path(prepared->archive);
    std::string feed = testing::read_file(copy);
    feed[feed.find("1.3.0")] = '2';
    std::filesystem::remove(copy);
    temp.write_file(copy.lexically_relative(temp.path()).string(), feed);
    EXPECT_EQ(u->verify_candidate(*prepared, installed, sources).error().display_text(), "피드 서명이 맞지 않음");
}

TEST_F(UpdateDownload, QuietModeRecordsThePreparedInstallForTheNextStart) {
    auto u = updater();
    ASSERT_FALSE(u->set_prefs({.optional_install = core::OptionalInstallMode::quiet}));
    ASSERT_EQ(u->check_now(core::check_trigger_automatic).kind, Kind::Available);
    EXPECT_EQ(u->download_update({}), std::uint8_t{2});
    EXPECT_EQ(core::load_pending_install(temp / "data"), u->prepared_install());
}

// Each refused package fails the download and leaves no prepared install
// and none of its folders or files.
TEST_F(UpdateDownload, RefusedPackagesLeaveNothingPrepared) {
    const std::string good = package;
    std::optional<testing::FaultyHttpServer> cut;
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string error;
    };
    const Case cases[] = {
        {"a byte flipped",
         [&] {
             std::string flipped = good;
             flipped[flipped.size() / 2] ^= 1;
             serve(good, flipped);
         },
         "묶음 무결성 확인 실패"},
        {"a 32-bit main executable",
         [&] {
             write_executable("bin/vorna-dev", elf_header(1));
             pack_and_serve();
         },
         "실행 파일 아키텍처가 다름"},
        {"a second executable of 19 bytes",
         [&] {
             write_executable("bin/vorna-dev-explorer", elf_header(2).substr(0, 19));
             pack_and_serve();
         },
         "실행 파일 아키텍처가 다름"},
        {"the connection closed halfway",
         [&] {
             serve(good, good);
             cut.emplace(good, testing::FaultyHttpServer::Fault::early_close);
         },
         "curl 종료 Some(18)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"bin/vorna-dev", "bin/vorna-dev-explorer"}) write_executable(name, elf_header(2));
        pack_and_serve();
        cut.reset();
        c.make();
        const InstalledApp installed{.path = temp / "apps/vorna-dev", .platform = platform};
        auto u = cut ? updater(temp / "data", installed, std::make_shared<PackageElsewhere>(cut->url("/pkg.tar.gz")))
                     : updater(temp / "data", installed);
        ASSERT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
        EXPECT_EQ(u->download_update({}), std::unexpected(c.error));
        EXPECT_EQ(u->snapshot().phase.kind, Kind::DownloadFailed);
        EXPECT_FALSE(u->prepared_install());
        EXPECT_EQ(entries(temp / "data/update-package"), 0u) << "archive and feed copy removed";
        EXPECT_EQ(entries(temp / "apps"), 1u) << "only the app is left beside itself";
        EXPECT_EQ(entries(temp / "tmp"), 0u);
    }
}

// A prepared update is checked no further: a second preparation comes only
// after new sources (a second scripted fixture, development overrides), and
// only its files are left.
TEST_F(UpdateDownload, ASecondPreparationLeavesOnlyItsOwnFiles) {
    auto u = updater();
    ASSERT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
    ASSERT_TRUE(u->download_update({}));
    const std::optional<core::PendingInstall> first = u->prepared_install();
    ASSERT_TRUE(first);
    EXPECT_EQ(u->check_now(core::check_trigger_user).kind, Kind::ReadyToInstall);
    ASSERT_TRUE(u->override_sources({.keys = {download_key.public_text()}, .feed_url = feed_url()},
                                    (temp / "apps/vorna-dev").string()));
    ASSERT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
    ASSERT_TRUE(u->download_update({}));
    const std::optional<core::PendingInstall> second = u->prepared_install();
    ASSERT_TRUE(second);
    EXPECT_NE(second->stage, first->stage);
    for (const std::filesystem::path& gone : {first->stage, first->cache, first->archive, feed_copy_path(first->archive)})
        EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    EXPECT_TRUE(std::filesystem::exists(second->candidate / "bin/vorna-dev-explorer"));
    EXPECT_EQ(entries(temp / "data/update-package"), 2u) << "the second's archive and feed copy";
    EXPECT_EQ(entries(temp / "apps"), 2u) << "the app and the second's stage";
    EXPECT_EQ(entries(temp / "tmp"), 1u) << "the second's cache";
}

// Cancel during a download that hangs halfway: the download ends, leaves
// none of its files and the release is offered again.
TEST_F(UpdateDownload, ACancelledDownloadLeavesNothingAndOffersTheReleaseAgain) {
    testing::FaultyHttpServer stalled(package, testing::FaultyHttpServer::Fault::stall);
    auto u = updater(temp / "data", InstalledApp{.path = temp / "apps/vorna-dev", .platform = platform},
                     std::make_shared<PackageElsewhere>(stalled.url("/pkg.tar.gz")));
    ASSERT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
    EXPECT_FALSE(u->cancel_download()) << "no download runs";
    bool cancelled = false;
    // The first report comes once curl runs: Cancel is pressed then.
    const auto outcome = u->download_update([&](std::uint8_t) {
        if (!cancelled) cancelled = u->cancel_download();
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(outcome, std::uint8_t{0});
    const core::UpdateSnapshot after = u->snapshot();
    EXPECT_EQ(after.phase.kind, Kind::Available);
    ASSERT_TRUE(after.candidate);
    EXPECT_EQ(after.candidate->version, "1.3.0");
    EXPECT_FALSE(u->prepared_install());
    EXPECT_EQ(entries(temp / "data/update-package"), 0u) << "archive and feed copy removed";
    EXPECT_EQ(entries(temp / "apps"), 1u) << "no stage beside the app";
    EXPECT_EQ(entries(temp / "tmp"), 0u);
}

// A release whose new app failed to confirm its start is rolled back and
// never offered again, at this start or a later one; a rollback for another
// reason leaves it on offer.
TEST_F(UpdateDownload, AReleaseThatFailedToStartIsNotOfferedAgain) {
    const auto roll_back = [&](std::string_view detail) {
        fs::create_directories(temp / "data");
        std::ofstream(temp / "data/update-result.json")
            << R"({"phase":"rolledBack","version":"1.3.0","channel":"development","detail":")" << detail << R"("})";
    };
    roll_back("Vorna did not close.");
    EXPECT_EQ(updater()->check_now(core::check_trigger_user).kind, Kind::Available);
    roll_back("Updated Vorna failed to start.");
    auto told = updater();
    ASSERT_TRUE(told->snapshot().last_result);
    EXPECT_TRUE(told->snapshot().last_result->start_failed);
    EXPECT_EQ(told->check_now(core::check_trigger_user).kind, Kind::UpToDate);
    EXPECT_FALSE(fs::exists(temp / "data/update-result.json")) << "told once";
    EXPECT_EQ(updater()->check_now(core::check_trigger_automatic).kind, Kind::UpToDate) << "remembered";
}

// An update prepared and then put off is gone by the next start: its stage
// and package; a stage with an old app in it is the user's and stays.
TEST_F(UpdateDownload, AnUpdatePutOffLeavesNothingBehindByTheNextStart) {
    auto u = updater();
    ASSERT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
    ASSERT_TRUE(u->download_update({}));
    const std::optional<core::PendingInstall> prepared = u->prepared_install();
    ASSERT_TRUE(prepared);
    u.reset();
    const fs::path kept = *create_unique_dir(temp / "apps", ".vorna-update-");
    fs::create_directories(kept / "previous/share");
    EXPECT_FALSE(updater()->apply_pending_at_start());
    for (const fs::path& gone : {prepared->stage, prepared->archive, feed_copy_path(prepared->archive)})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_TRUE(fs::exists(kept / "previous/share"));
    EXPECT_TRUE(fs::exists(temp / "apps/vorna-dev"));
}

TEST_F(UpdateDownload, NoInstalledAppAndAProfileInsideTheAppAreRefused) {
    auto without = updater(temp / "data", std::nullopt);
    ASSERT_EQ(without->check_now(core::check_trigger_user).kind, Kind::Available);
    EXPECT_EQ(without->download_update({}), std::unexpected(std::string("설치된 앱 형태로 실행 중이 아님")));

    temp.make_folder("apps/vorna-dev/profile");
    std::filesystem::create_directory_symlink(temp / "apps/vorna-dev/profile", temp / "profile-link");
    auto inside = updater(temp / "profile-link", InstalledApp{.path = temp / "apps/vorna-dev", .platform = platform});
    ASSERT_EQ(inside->check_now(core::check_trigger_user).kind, Kind::Available);
    EXPECT_EQ(inside->download_update({}), std::unexpected(std::string("프로필이 앱 폴더 안에 있음")));
}

} // namespace
} // namespace vorna::platform
