#include "core/migration/snapshot_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorna::core {
namespace {

TEST(SnapshotSections, NamesAndFields) {
    auto names = snapshot_section_names();
    ASSERT_EQ(names.size(), snapshot_section_count);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(snapshot_section_from_name(names[i]), static_cast<SnapshotSection>(i));
    EXPECT_EQ(snapshot_section_from_name("Favorites").error().message.substr(0, 40),
              "unknown variant `Favorites`, expected on");

    struct Case {
        std::string_view name;
        SnapshotField field;
    };
    const Case cases[] = {
        {"contentShortcut", SnapshotField::contentShortcut},
        {"indexLive", SnapshotField::indexLive},
        {"workspaces", SnapshotField::workspaces},
        {"sidebar", SnapshotField::other},
        {"indexlive", SnapshotField::other},
        {"source", SnapshotField::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snapshot_field_from_str(c.name), c.field) << c.name;
        std::vector<std::uint8_t> bytes(c.name.size());
        std::memcpy(bytes.data(), c.name.data(), c.name.size());
        EXPECT_EQ(snapshot_field_from_name(bytes), c.field) << c.name;
    }
}

TEST(SnapshotSections, ListsWriteAndReadBack) {
    using S = SnapshotSection;
    auto write = [](std::vector<S> sections) {
        json::JsonWriter writer(json::JsonStyle::pretty);
        writer.begin_object();
        json_pretty_member_section_list("done", sections, writer);
        json_pretty_member_section_list("pending", {}, writer);
        writer.end_object();
        return *writer.take();
    };
    std::string text = write({S::favorites, S::workspaces});
    EXPECT_EQ(text, "{\n  \"done\": [\n    \"favorites\",\n    \"workspaces\"\n  ],\n  \"pending\": []\n}");
    auto value = json::parse_json_value(text);
    EXPECT_EQ(snapshot_sections_from_content(*value->find("done")).value(),
              (std::vector<S>{S::favorites, S::workspaces}));
    EXPECT_TRUE(snapshot_sections_from_content(*value->find("pending")).value().empty());

    auto read = [](std::string_view text) { return snapshot_sections_from_content(*json::parse_json_value(text)); };
    EXPECT_EQ(read(R"([{"history": null}, "index", "index"])").value(),
              (std::vector<S>{S::history, S::index, S::index}));
    struct Bad {
        std::string_view text;
        std::string_view error_start;
    };
    const Bad bad[] = {
        {R"(["Favorites"])", "unknown variant `Favorites`, expected one of `shortcut`, `categories`"},
        {R"([{}])", "invalid value: map, expected map with a single key"},
        {R"([{"history": 1}])", "invalid type: integer `1`, expected unit variant"},
        {R"([1])", "invalid type: integer `1`, expected string or map"},
        {R"({"done": []})", "invalid type: map, expected a sequence"},
    };
    for (const Bad& b : bad) {
        auto sections = read(b.text);
        ASSERT_FALSE(sections) << b.text;
        EXPECT_TRUE(sections.error().text().starts_with(b.error_start)) << sections.error().text();
    }
    std::string out = "[";
    write_snapshot_section_name(S::indexLive, out);
    EXPECT_EQ(out, "[\"indexLive\"");
}

} // namespace
} // namespace vorna::core
