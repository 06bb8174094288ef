#include "core/settings/quick_links.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

QuickLink link(std::string id, std::string name, std::string target, std::string app = "") {
    return QuickLink{std::move(id), std::move(name), std::move(target), std::move(app)};
}

TEST(QuickLinks, MergeDropsKnownLinks) {
    std::vector<QuickLink> list{link("1", "Docs", "/home/u/Docs"), link("", "Mail", "https://mail")};
    const std::vector<QuickLink> incoming{
        link("9", "Docs", "/home/u/Docs"),                // new id, same name/target/app: dropped
        link("1", "Other", "/other"),                     // same non-empty id: dropped
        link("", "Mail", "https://mail2"),                // empty ids, other target: kept
        link("", "Mail", "https://mail", "/usr/bin/app"), // other application: kept
        link("7", "Seven", "/seven"),
        link("7", "Seven again", "/seven2"), // id appended just before: dropped
    };
    EXPECT_EQ(dedup_quick_link_items(list, incoming), 3u);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].target, "https://mail2");
    EXPECT_EQ(list[3].application_path, "/usr/bin/app");
    EXPECT_EQ(list[4].name, "Seven");
}

} // namespace
} // namespace vorna::core

#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

TEST(QuickLinks, ReadsDefaultsAndPositionalLinks) {
    auto links = json::from_json_slice<QuickLinks>(
        R"({"items": [{}, ["7", "Docs"], {"name": "N", "icon": "star", "other": null}], "more": 1})");
    ASSERT_TRUE(links) << links.error().text();
    ASSERT_EQ(links->items.size(), 3u);
    EXPECT_EQ(links->items[0], QuickLink{});
    EXPECT_EQ(links->items[0].icon, "link");
    EXPECT_EQ(links->items[1], (QuickLink{"7", "Docs", "", "", "link"}));
    EXPECT_EQ(links->items[2], (QuickLink{"", "N", "", "", "star"}));
    EXPECT_TRUE(json::from_json_slice<QuickLinks>(R"({"items": []})")->items.empty());
    EXPECT_EQ(json::from_json_slice<QuickLinks>(R"([[["a"]]])")->items.at(0).id, "a");

    struct Bad {
        std::string_view text;
        std::string_view error_start;
    };
    const Bad bad[] = {
        {"{}", "missing field `items`"},
        {R"({"items": [{"id": null}]})", "invalid type: null, expected a string"},
        {R"({"items": [{"id": "a", "id": "b"}]})", "duplicate field `id`"},
        {R"({"items": [["1", "2", "3", "4", "5", "6"]]})", "invalid length 6, expected fewer elements in array"},
    };
    for (const Bad& b : bad) {
        auto read = json::from_json_slice<QuickLinks>(b.text);
        ASSERT_FALSE(read) << b.text;
        EXPECT_TRUE(read.error().text().starts_with(b.error_start)) << read.error().text();
    }
    auto value = json::parse_json_value(R"(["1", "2", "3", "4", "5", "6"])");
    EXPECT_FALSE(json::from_json_value<QuickLink>(*value));
    EXPECT_EQ(quick_link_field("application_path"), QuickLinkField::application_path);
    EXPECT_EQ(quick_link_field("Icon"), std::nullopt);
}

class QuickLinksFile : public testing::TempFolderTest {};

TEST_F(QuickLinksFile, WritesAllKeysAndReadsBack) {
    auto path = temp / "quicklinks.json";
    EXPECT_TRUE(load_quick_links(path).empty());
    QuickLinks links{{QuickLink{}, QuickLink{"id", "Name", "/t", "/usr/bin/x", "folder"}}};
    ASSERT_TRUE(write_json_file_atomic(path, links));
    EXPECT_TRUE(testing::read_file(path).starts_with(R"({
  "items": [
    {
      "id": "",
      "name": "",
      "target": "",
      "application_path": "",
      "icon": "link"
    },)"));
    EXPECT_EQ(load_quick_links_or_empty(path), links.items);
    temp.write_file("quicklinks.json", R"({"items": 5})");
    EXPECT_TRUE(load_quick_links(path).empty());
    EXPECT_TRUE(load_quick_links_or_empty(path).empty());
}

} // namespace
} // namespace vorna::core
