#include "platform/update/updater.h"

#include <gtest/gtest.h>

#include <future>

#include "core/update/feed_signing.h"
#include "platform/update/curl_fetcher.h"
#include "platform/update/loopback_feed_server.h"
#include "test_support/faulty_http_server.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using Kind = core::UpdatePhase::Kind;

const core::FeedSigningKey key = core::signing_key_from_seed({5, 5, 5});

std::string release(std::string_view version, std::uint64_t build, std::string_view notes) {
    return R"({"version":")" + std::string(version) + R"(","releasedAt":"2026-01-02T03:04:05Z","build":)" +
           std::to_string(build) + R"(,"notes":{"en":")" + std::string(notes) +
           R"("},"packages":{"linux-x64":{"url":"p.tar.gz","bytes":10,"sha256":")" + std::string(64, 'a') + R"("}}})";
}

std::string feed(const std::vector<std::string>& releases) {
    std::string text = R"({"v":1,"app":"vorna","releases":[)";
    for (std::size_t i = 0; i < releases.size(); ++i) text += (i ? "," : "") + releases[i];
    return core::signed_document(text + "]}", key);
}

class UpdaterOverLoopback : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    LoopbackFeedServer server = *LoopbackFeedServer::start();

    std::shared_ptr<Updater> updater(std::optional<std::string> feed_path = "/update-feed.json",
                                     std::optional<std::string> policy_path = std::nullopt) {
        core::UpdateSources sources{.keys = {key.public_text()}};
        if (feed_path) sources.feed_url = server.base_url() + *feed_path;
        if (policy_path) sources.policy_url = server.base_url() + *policy_path;
        return Updater::create({.running = {.version = "1.2.0", .build = 41, .platform = {.channel = 1}},
                                .language = "en",
                                .data_folder = temp / "data",
                                .fetcher = std::make_shared<CurlFetcher>(),
                                .sources = std::move(sources),
                                .installed_app = InstalledApp{.path = temp / "app", .platform = {.channel = 1}}});
    }
};

TEST_F(UpdaterOverLoopback, ACheckFindsTheNewestReleaseItMayTakeWithItsNotes) {
    server.set_routes({{"/update-feed.json", feed({release("1.3.0", 43, "Vorna 1.3.0\\nnew"),
                                                   release("1.2.5", 42, "fixes"), release("1.1.0", 30, "old")})}});
    auto u = updater();
    EXPECT_EQ(u->snapshot().phase.kind, Kind::Idle);
    EXPECT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
    const core::UpdateSnapshot snapshot = u->snapshot();
    ASSERT_TRUE(snapshot.candidate);
    EXPECT_EQ(snapshot.candidate->version, "1.3.0");
    EXPECT_EQ(snapshot.candidate->package->url, server.base_url() + "/p.tar.gz");
    ASSERT_EQ(snapshot.releases.size(), 2u) << "never the older release";
    EXPECT_EQ(snapshot.notes, "Vorna 1.3.0\nnew\n\nVorna 1.2.5\nfixes");
    EXPECT_EQ(snapshot.trigger, core::check_trigger_user);
    EXPECT_TRUE(snapshot.installed_app_known);
    EXPECT_EQ(snapshot.version, "1.2.0");
    EXPECT_FALSE(u->auto_update_ready()) << "the user's check";

    server.set_routes({{"/update-feed.json", feed({release("1.2.0", 41, "this one"), release("1.0.0", 1, "x")})}});
    EXPECT_EQ(u->check_now(core::check_trigger_automatic).kind, Kind::UpToDate);
    EXPECT_TRUE(u->snapshot().installed_release_listed);
    EXPECT_FALSE(u->snapshot().candidate);
}

TEST_F(UpdaterOverLoopback, ARequiredUpdateTheFeedCannotMeetIsUnsupported) {
    server.set_routes({{"/policy",
                        R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":"1.5","latestBuild":47,"minSupportedBuild":45,"updateType":"optional"})"},
                       {"/update-feed.json", feed({release("1.3.0", 43, "n")})}});
    auto u = updater("/update-feed.json", "/policy");
    EXPECT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Unsupported);
    EXPECT_TRUE(core::update_required(u->snapshot().policy));
    EXPECT_TRUE(u->snapshot().policy.fresh);
    EXPECT_NE(testing::read_file(temp / "data/update-policy.json").find("\"minSupportedBuild\": 45"), std::string::npos)
        << "the policy is cached";
    // The next updater starts from the cache, before any fetch.
    EXPECT_TRUE(core::update_required(updater("/update-feed.json", "/policy")->snapshot().policy));
}

TEST_F(UpdaterOverLoopback, TamperedMissingAndOversizedFeedsFailTheCheck) {
    std::string tampered = feed({release("1.3.0", 43, "n")});
    tampered[tampered.find("1.3.0")] = '2';
    server.set_routes({{"/tampered", tampered},
                       {"/big", std::string(524289, ' ')},
                       {"/good", feed({release("1.3.0", 43, "n")})}});
    for (const char* path : {"/tampered", "/missing", "/big"}) {
        auto u = updater(path);
        EXPECT_EQ(u->check_now(core::check_trigger_user).kind, Kind::CheckFailed) << path;
        EXPECT_FALSE(u->snapshot().candidate) << path;
    }
    EXPECT_EQ(updater(std::nullopt)->snapshot().phase.kind, Kind::Unavailable);
    auto u = updater("/good");
    EXPECT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
}

TEST_F(UpdaterOverLoopback, OverlappingChecksAndSourcesReplacedDuringACheck) {
    std::optional<testing::FaultyHttpServer> stalled(std::in_place, feed({release("1.3.0", 43, "n")}),
                                                     testing::FaultyHttpServer::Fault::stall);
    core::UpdateSources sources{.keys = {key.public_text()}, .feed_url = stalled->url("/update-feed.json")};
    auto u = Updater::create({.running = {.version = "1.2.0", .build = 41, .platform = {.channel = 1}},
                              .language = "en",
                              .data_folder = temp / "data",
                              .fetcher = std::make_shared<CurlFetcher>(),
                              .sources = sources});
    auto first = std::async(std::launch::async, [&] { return u->check_now(core::check_trigger_user); });
    const auto deadline = std::chrono::steady_clock::now() + testing::event_patience;
    while (stalled->requests() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(stalled->requests(), 1) << "the first check is fetching";
    EXPECT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Checking) << "the second returns at once";
    EXPECT_EQ(stalled->requests(), 1) << "without a download";

    ASSERT_TRUE(u->override_sources({.keys = {key.public_text()}, .feed_url = server.base_url() + "/update-feed.json"},
                                    (temp / "app").string()));
    stalled.reset(); // the stalled download ends
    EXPECT_EQ(first.get().kind, Kind::Idle) << "the old sources' outcome is dropped";
    EXPECT_EQ(u->snapshot().phase.kind, Kind::Idle);
}

// A scripted run's test endpoints, however often replaced, give way to the
// run's own feed, installed app and known policy when they are removed.
TEST_F(UpdaterOverLoopback, RemovedTestEndpointsGiveBackTheRunsOwnSourcesAppAndPolicy) {
    server.set_routes({{"/policy",
                        R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":"1.5","latestBuild":47,"minSupportedBuild":43,"updateType":"optional"})"},
                       {"/update-feed.json", feed({release("1.3.0", 43, "own")})}});
    auto u = updater("/update-feed.json", "/policy");
    (void)u->load_policy();
    ASSERT_TRUE(core::update_required(u->policy_now()));

    LoopbackFeedServer test_feed = *LoopbackFeedServer::start();
    test_feed.set_routes({{"/update-feed.json", feed({release("1.4.0", 44, "test")})}});
    const core::UpdateSources test{.keys = {key.public_text()}, .feed_url = test_feed.base_url() + "/update-feed.json"};
    ASSERT_TRUE(u->use_test_endpoints(test, temp / "first"));
    ASSERT_TRUE(u->use_test_endpoints(test, temp / "second")) << "a second fixture";
    EXPECT_FALSE(core::update_required(u->policy_now())) << "the test endpoints name no policy";
    EXPECT_EQ(u->check_now(core::check_trigger_user).kind, Kind::Available);
    EXPECT_EQ(u->snapshot().notes, "test");

    ASSERT_TRUE(u->use_test_endpoints({}, std::nullopt));
    const core::UpdateSnapshot own = u->snapshot();
    EXPECT_EQ(own.phase.kind, Kind::Idle) << "nothing of the test feed's check is left";
    EXPECT_TRUE(own.installed_app_known) << "the run's installed app";
    EXPECT_TRUE(core::update_required(own.policy)) << "the policy known before the fixture";
    u->check_now(core::check_trigger_user);
    EXPECT_EQ(u->snapshot().notes, "own") << "the run's own feed";
    EXPECT_TRUE(u->use_test_endpoints({}, std::nullopt)) << "removed twice";
    EXPECT_TRUE(u->snapshot().installed_app_known) << "a reset without a fixture leaves the run's own";
    EXPECT_TRUE(core::update_required(u->policy_now()));
}

TEST_F(UpdaterOverLoopback, StartRecordsKeptFilesPrefsAndProfile) {
    temp.write_file("data/update-result.json", R"({"phase":"rolledBack","version":"1.3.0","channel":"development"})");
    temp.write_file("data/update-kept.json", R"({"files":3,"bytes":100})");
    temp.write_file("data/update-settings.json", R"({"autoCheck":false})");
    auto u = updater();
    const auto first_read = std::chrono::steady_clock::now();
    EXPECT_EQ(u->snapshot().last_result, (core::UpdateResult{"1.3.0", core::UpdateResultPhase::rolledBack}));
    EXPECT_FALSE(std::filesystem::exists(temp / "data/update-result.json")) << "read once";
    EXPECT_FALSE(u->snapshot().prefs.auto_check);
    temp.write_file("data/update-kept.json", R"({"files":4,"bytes":200})");
    const core::UpdateSnapshot soon = u->snapshot();
    if (std::chrono::steady_clock::now() - first_read < std::chrono::seconds(2))
        EXPECT_EQ(soon.kept, (core::KeptRecord{3, 100})) << "read at most once in 2 s";

    EXPECT_FALSE(u->set_prefs({.auto_check = true}));
    EXPECT_TRUE(core::load_update_prefs(temp / "data").auto_check);
    const UpdaterProfile profile = u->profile_record();
    EXPECT_EQ(profile.channel, "development");
    EXPECT_EQ(profile.identity.channel, "dev");
    EXPECT_EQ(profile.identity.keys->size(), 1u);
    EXPECT_FALSE(u->apply_pending_at_start());

    auto production = Updater::create({.running = {.version = "1.2.0", .build = 41},
                                       .fetcher = std::make_shared<CurlFetcher>()});
    EXPECT_FALSE(production->override_sources({}, std::nullopt)) << "production builds keep their sources";
    EXPECT_FALSE(production->use_test_endpoints({.keys = {key.public_text()}, .feed_url = "http://127.0.0.1:1/f"},
                                                temp / "app"));
    EXPECT_EQ(production->snapshot().phase.kind, Kind::Unavailable);
}

} // namespace
} // namespace vorna::platform
