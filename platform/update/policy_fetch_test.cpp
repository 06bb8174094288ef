#include "core/update/update_policy.h"

#include <gtest/gtest.h>

#include "platform/update/curl_fetcher.h"
#include "platform/update/loopback_feed_server.h"

namespace vorna::platform {
namespace {

using namespace vorna::core;

std::string policy_text(std::string_view version = "1.2", std::string_view type = "optional",
                        std::string_view extra = "") {
    return R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":")" + std::string(version) +
           R"(","latestBuild":45,"minSupportedBuild":40,"updateType":")" + std::string(type) + "\"" +
           std::string(extra) + "}";
}

TEST(PolicyFetch, KeepsThePreviousPolicyOnEveryFailure) {
    auto server = LoopbackFeedServer::start();
    ASSERT_TRUE(server);
    server->set_routes({{"/good", policy_text()},
                        {"/bad", "{"},
                        {"/big", policy_text("1.2", "optional", ",\"pad\":\"" + std::string(16384, 'x') + "\"")}});
    const CurlFetcher fetcher;
    const std::string base = server->base_url();

    auto [none, untouched] = fetch_policy(PolicyState{}, fetcher);
    EXPECT_FALSE(none);
    EXPECT_FALSE(untouched.attempted) << "no address, no fetch";

    auto [cached, state] = fetch_policy(PolicyState{.url = base + "/good"}, fetcher);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(state.fresh && state.attempted);
    EXPECT_EQ(cached->url, base + "/good");
    const auto kept = state.policy;
    for (const char* path : {"/bad", "/big", "/gone"}) {
        const std::string url = base + path;
        state.url = url;
        auto [again, next] = fetch_policy(state, fetcher);
        EXPECT_FALSE(again) << url;
        EXPECT_FALSE(next.fresh) << url;
        EXPECT_TRUE(next.attempted);
        EXPECT_EQ(next.policy, kept) << url;
    }

    const std::string text = cached_policy_text(*cached);
    EXPECT_TRUE(text.starts_with("{\n  \"url\": \"" + base + "/good\",\n  \"policy\": {\n    \"schemaVersion\": 1,")) << text;
    EXPECT_EQ(read_cached_policy(text, base + "/good", update_system_linux), kept);
    EXPECT_EQ(read_cached_policy(text, "http://127.0.0.1/other", update_system_linux), std::nullopt)
        << "a cache for another address";
    EXPECT_EQ(read_cached_policy("[\"" + base + "/good\", " + policy_text() + "]", base + "/good", update_system_linux),
              kept);
    EXPECT_EQ(read_cached_policy("{", base + "/good", update_system_linux), std::nullopt);
}

} // namespace
} // namespace vorna::platform
