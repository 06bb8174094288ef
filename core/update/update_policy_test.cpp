#include "core/update/update_policy.h"

#include <gtest/gtest.h>


#include "core/json/json_reader.h"
#include "core/update/feed_signing.h"

namespace vorna::core {
namespace {

json::JsonValue policy_json(std::string_view text) { return *json::parse_json_value(text); }

std::string policy_text(std::string_view version = "1.2", std::string_view type = "optional",
                        std::string_view extra = "") {
    return R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":")" + std::string(version) +
           R"(","latestBuild":45,"minSupportedBuild":40,"updateType":")" + std::string(type) + "\"" +
           std::string(extra) + "}";
}

TEST(UpdatePolicy, DocumentChecks) {
    const auto linux_policy = parse_update_policy(policy_json(policy_text()), update_system_linux);
    ASSERT_TRUE(linux_policy);
    EXPECT_EQ(*linux_policy, (UpdatePolicy{.latest_version = "1.2", .latest_build = 45, .min_supported_build = 40,
                                           .update_type = UpdateType::optional}));
    struct Case {
        const char* what;
        std::string text;
        std::uint8_t os;
        bool valid;
    };
    const Case cases[] = {
        {"force", policy_text("1.2.3", "force"), update_system_linux, true},
        {"off", policy_text("1.2.3.4", "off"), update_system_linux, true},
        {"another type", policy_text("1.2", "sometimes"), update_system_linux, false},
        {"two parts on Windows", policy_text("1.2"), update_system_windows, false},
        {"platform names another system", policy_text("1.2.3"), update_system_windows, false},
        {"five parts", policy_text("1.2.3.4.5"), update_system_linux, false},
        {"a letter", policy_text("1.2.x"), update_system_linux, false},
        {"31 bytes", policy_text("1." + std::string(29, '1')), update_system_linux, false},
        {"30 bytes", policy_text("1." + std::string(28, '1')), update_system_linux, true},
        {"schema 2", R"({"schemaVersion":2,"appId":"vorna","platform":"linux","latestVersion":"1.2","latestBuild":45,"minSupportedBuild":40,"updateType":"off"})", update_system_linux, false},
        {"another app", R"({"schemaVersion":1,"appId":"x","platform":"linux","latestVersion":"1.2","latestBuild":45,"minSupportedBuild":40,"updateType":"off"})", update_system_linux, false},
        {"minimum 0", R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":"1.2","latestBuild":45,"minSupportedBuild":0,"updateType":"off"})", update_system_linux, true},
        {"minimum above latest", R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":"1.2","latestBuild":45,"minSupportedBuild":46,"updateType":"off"})", update_system_linux, false},
        {"latest 0", R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":"1.2","latestBuild":0,"minSupportedBuild":0,"updateType":"off"})", update_system_linux, false},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_update_policy(policy_json(c.text), c.os).has_value(), c.valid) << c.what;

    PolicyState state{.url = "http://127.0.0.1/p", .policy = linux_policy, .installed_build = 41};
    EXPECT_FALSE(update_required(state));
    state.policy->update_type = UpdateType::force;
    EXPECT_TRUE(update_required(state));
}

TEST(UpdatePolicy, SourcesByChannelAndLoopbackRules) {
    for (const char* good : {"http://127.0.0.1/feed", "http://localhost:8080/x", "http://[::1]:9/x", "http://127.0.0.1"})
        EXPECT_TRUE(is_loopback_http_url(good)) << good;
    for (const char* bad : {"https://127.0.0.1/feed", "http://u@127.0.0.1/", "http://127.0.0.1/#x", "http://LOCALHOST/",
                            "http://127.0.0.10/", "http://[::1]x/", "http://example.com/", "ftp://127.0.0.1/"})
        EXPECT_FALSE(is_loopback_http_url(bad)) << bad;

    const std::string key = signing_key_from_seed({}).public_text();
    const DevUpdateOverrides overrides{.keys = {" " + key + " ", "short", key},
                                       .policy_url = "https://127.0.0.1/policy",
                                       .feed_url = "http://127.0.0.1:4000/update-feed.json"};
    const BuiltInUpdatePlaces places{.keys = " " + key + " , bad,", .service_host = "updates.example",
                                     .download_host = "downloads.example"};
    const UpdateSources dev = update_sources_for_build({.channel = 1}, overrides, places);
    EXPECT_EQ(dev.keys, (std::vector<std::string>{" " + key + " ", key})) << "kept as given";
    EXPECT_EQ(dev.policy_url, std::nullopt) << "https is refused";
    EXPECT_EQ(dev.feed_url, "http://127.0.0.1:4000/update-feed.json");
    EXPECT_TRUE(dev.configured());

    const UpdateSources linux_production = update_sources_for_build({.channel = 0, .system = 2}, overrides, places);
    EXPECT_EQ(linux_production.keys, std::vector<std::string>{key});
    EXPECT_EQ(linux_production.policy_url, std::nullopt) << "Linux has no policy";
    EXPECT_EQ(linux_production.feed_url, "https://downloads.example/vorna/update-feed.json");
    EXPECT_EQ(update_sources_for_build({.system = 1}, overrides, places).policy_url,
              "https://updates.example/api/v1/apps/vorna/windows");
    EXPECT_FALSE(update_sources_for_build({.system = 2}, overrides, {}).configured()) << "an unconfigured build";
}

TEST(UpdatePolicy, KeptRecord) {
    EXPECT_EQ(parse_kept_record(R"({"files":3,"bytes":1887437})"), (KeptRecord{3, 1887437}));
    EXPECT_EQ(parse_kept_record(R"({"files":-1,"bytes":1})"), std::nullopt);
    EXPECT_EQ(parse_kept_record(R"({"files":1})"), std::nullopt);
    EXPECT_EQ(parse_kept_record("[1,2]"), std::nullopt);
    std::string padded = R"({"files":1,"bytes":2})";
    padded.append(8192 - padded.size(), ' ');
    EXPECT_TRUE(parse_kept_record(padded));
    EXPECT_FALSE(parse_kept_record(padded + " "));
}

} // namespace
} // namespace vorna::core
