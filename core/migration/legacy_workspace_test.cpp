#include "core/migration/legacy_workspace.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

template <class T> std::string error_text(const std::expected<T, json::JsonError>& result) {
    return result ? "no error" : result.error().text();
}

std::expected<LegacyWorkspace, json::JsonError> workspace(std::string_view text) {
    return json::from_json_value<LegacyWorkspace>(*json::parse_json_value(text));
}

TEST(LegacyWorkspaces, ReadsObjectsAndPositionalForms) {
    auto full = workspace(R"({"id": "w1", "name": "Work", "tabs": ["/a", "/b"], "activeIndex": 1, "layout": "split",
                             "peers": [{"path": "/p", "mode": "list", "filter": ""}, ["/q", "icons", "*.txt"]],
                             "unknown": {"deep": [1, 2]}})");
    ASSERT_TRUE(full) << error_text(full);
    EXPECT_EQ(*full, (LegacyWorkspace{"w1",
                                      "Work",
                                      {"/a", "/b"},
                                      1,
                                      "split",
                                      std::nullopt,
                                      {{"/p", "list", ""}, {"/q", "icons", "*.txt"}},
                                      std::nullopt,
                                      false,
                                      false}));
    auto seven = workspace(R"(["w", "n", [], 0, "single", null, []])");
    ASSERT_TRUE(seven) << error_text(seven);
    EXPECT_EQ(seven->view, std::nullopt);
    EXPECT_FALSE(seven->hidden);

    LegacyWorkspace written{"id", "N", {"/t"}, 0, "grid", "details", {{"/p", "m", "f"}}, "name", true, true};
    auto text = json::to_json_pretty(std::vector<LegacyWorkspace>{written});
    EXPECT_EQ(json::from_json_slice<std::vector<LegacyWorkspace>>(*text), std::vector<LegacyWorkspace>{written});
    LegacyWorkspace empty{"id", "N", {}, 0, "single", std::nullopt, {}, std::nullopt, false, false};
    EXPECT_EQ(
        *json::to_json_compact(empty),
        R"({"id":"id","name":"N","tabs":[],"activeIndex":0,"layout":"single","peers":[],"descending":false,"hidden":false})");
}

TEST(LegacyWorkspaces, RefusesWrongKindsAndMissingMembers) {
    const std::string_view base = R"("id": "w", "name": "n", "tabs": [], "activeIndex": 0, "layout": "l")";
    auto with = [&](std::string_view rest) { return "{" + std::string(base) + std::string(rest) + "}"; };
    struct Case {
        std::string text;
        std::string_view error_start;
    };
    const Case cases[] = {
        {with(""), "missing field `peers`"},
        {with(R"(, "peers": [], "view": 5)"), "invalid type: integer `5`, expected a string"},
        {with(R"(, "peers": [], "activeIndex": 1)"), "duplicate field `activeIndex`"},
        {R"({"id": "w", "name": "n", "tabs": [], "activeIndex": -1, "layout": "l", "peers": []})",
         "invalid value: integer `-1`"},
        {with(R"(, "peers": [{"path": "/p", "mode": "m", "filter": null}])"), "invalid type: null, expected a string"},
        {with(R"(, "peers": [{"path": "/p", "mode": "m"}])"), "missing field `filter`"},
        {with(R"(, "peers": [["/p", "m"]])"), "invalid length 2, expected struct LegacyPeer with 3 elements"},
        {with(R"(, "peers": [["/p", "m", "f", "x"]])"), "invalid length 4, expected fewer elements in array"},
        {R"(["w", "n", [], 0, "single", null])", "invalid length 6, expected struct LegacyWorkspace with 10 elements"},
        {R"(["w", "n", [], 0])", "invalid length 4, expected struct LegacyWorkspace with 10 elements"},
        {R"(["w", "n", [], 0, "l", null, [], null, false, false, 1])", "invalid length 11, expected fewer elements"},
        {R"("w")", "invalid type: string \"w\", expected struct LegacyWorkspace"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(error_text(workspace(c.text)).starts_with(c.error_start))
            << c.text << " -> " << error_text(workspace(c.text));
}

TEST(WindowsPeers, ReadsThePeersList) {
    auto read = [](std::string_view text) { return read_windows_peers(*json::parse_json_value(text)); };
    auto peers = read(R"([{"Path": "C:\\a", "x": 1}, ["D:\\b"], ["E:\\c", "*.doc", "Details"]])");
    ASSERT_TRUE(peers) << error_text(peers);
    EXPECT_EQ(*peers, (std::vector<Peer>{{"C:\\a", "", ""}, {"D:\\b", "", ""}, {"E:\\c", "*.doc", "Details"}}));
    EXPECT_TRUE(read("[]")->empty());
    struct Case {
        std::string_view text;
        std::string_view error_start;
    };
    const Case cases[] = {
        {R"([{"path": "/lower"}])", "missing field `Path`"},
        {R"([[]])", "invalid length 0, expected struct Peer with 3 elements"},
        {R"([["a", "b", "c", "d"]])", "invalid length 4, expected fewer elements in array"},
        {R"([{"Path": "a", "Filter": null}])", "invalid type: null, expected a string"},
        {R"([{"Path": "a", "Path": "b"}])", "duplicate field `Path`"},
        {R"([null])", "invalid type: null, expected struct Peer"},
        {R"({"Path": "a"})", "invalid type: map, expected a sequence"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(error_text(read(c.text)).starts_with(c.error_start))
            << c.text << " -> " << error_text(read(c.text));
}

} // namespace
} // namespace vorna::core
