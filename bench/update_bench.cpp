// The update check's network half: a signed feed of about 500 KiB fetched
// from the loopback feed server through curl and verified, beside a plain
// `curl -o /dev/null` of the same document in the same run. And the
// updater's snapshot, which the update window takes on every frame, beside
// a plain copy of the same record.
#include <benchmark/benchmark.h>

#include <string>

#include "core/update/feed_signing.h"
#include "core/update/signed_feed.h"
#include "core/update/update_policy.h"
#include "platform/mounts/child_process.h"
#include "platform/update/curl_fetcher.h"
#include "platform/update/loopback_feed_server.h"
#include "platform/update/updater.h"

namespace bench_update_feed {

using namespace vorna;

struct Served {
    core::FeedSigningKey key = core::signing_key_from_seed({4, 2});
    platform::LoopbackFeedServer server = *platform::LoopbackFeedServer::start();
    std::string url;

    Served() {
        std::string payload = R"({"v":1,"app":"vorna","releases":[)";
        for (int i = 0; i < 60; ++i) {
            payload += (i ? "," : "") + std::string(R"({"version":"1.0.)") + std::to_string(i) +
                       R"(","releasedAt":"2026-01-02T03:04:05Z","build":)" + std::to_string(i + 1) +
                       R"(,"notes":{"en":")" + std::string(4800, 'n') + R"("},"packages":{"linux-x64":{"url":"p","bytes":1,"sha256":")" +
                       std::string(64, 'a') + R"("}}})";
            payload.append(3000, ' ');
        }
        payload += "]}";
        server.set_routes({{"/update-feed.json", core::signed_document(payload, key)}});
        url = server.base_url() + "/update-feed.json";
    }
};

Served& served() {
    static Served once;
    return once;
}

void BM_UpdateFeedFetchAndVerify(benchmark::State& state) {
    Served& s = served();
    const platform::CurlFetcher curl;
    const std::vector<std::string> keys = {s.key.public_text()};
    for (auto _ : state) {
        auto body = curl.fetch_bytes(s.url, "*/*", core::feed_byte_limit, core::FetchTimeLimit(12));
        if (!body) state.SkipWithError(body.error().to_text().c_str());
        auto releases = core::verify_feed(*body, keys, s.url, core::update_system_linux, 0, false);
        if (!releases || releases->size() != 60) state.SkipWithError("the feed did not verify");
        benchmark::DoNotOptimize(releases);
    }
}
BENCHMARK(BM_UpdateFeedFetchAndVerify)->Unit(benchmark::kMillisecond);

void BM_UpdateFeedPlainCurl(benchmark::State& state) {
    Served& s = served();
    for (auto _ : state) {
        auto run = platform::run_captured({.argv = {"curl", "--silent", "-o", "/dev/null", s.url}},
                                          std::chrono::steady_clock::now() + std::chrono::seconds(30));
        if (!run || run->status != 0) state.SkipWithError("curl failed");
    }
}
BENCHMARK(BM_UpdateFeedPlainCurl)->Unit(benchmark::kMillisecond);

// An updater that has found 60 newer releases, with about 24,000 characters of notes.
std::shared_ptr<platform::Updater> checked_updater() {
    static const std::shared_ptr<platform::Updater> updater = [] {
        Served& s = served();
        auto made = platform::Updater::create(
            {.running = {.version = "0.9.0", .build = 0, .platform = {.channel = 1}},
             .language = "en",
             .fetcher = std::make_shared<platform::CurlFetcher>(),
             .sources = {.keys = {s.key.public_text()}, .feed_url = s.url}});
        made->check_now(vorna::core::check_trigger_user);
        return made;
    }();
    return updater;
}

void BM_UpdaterSnapshot(benchmark::State& state) {
    auto updater = checked_updater();
    if (updater->snapshot().releases.size() != 60) state.SkipWithError("the check found no releases");
    for (auto _ : state) benchmark::DoNotOptimize(updater->snapshot());
}
BENCHMARK(BM_UpdaterSnapshot)->Unit(benchmark::kMicrosecond);

void BM_UpdateSnapshotPlainCopy(benchmark::State& state) {
    const core::UpdateSnapshot record = checked_updater()->snapshot();
    for (auto _ : state) {
        core::UpdateSnapshot copy = record;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_UpdateSnapshotPlainCopy)->Unit(benchmark::kMicrosecond);

} // namespace bench_update_feed
