#include "core/migration/previous_install.h"

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "core/stores/index_settings.h"
#include "core/stores/permissions.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Item = PreviousInstallItem;

TEST(PreviousInstall, ReadsDefaultsListsAndPositionalReports) {
    EXPECT_EQ(json::from_json_slice<Marker>("{}"), Marker{});
    auto marker = json::from_json_slice<Marker>(R"({"done": ["index", {"index": null}, "favorites"], "report": [3]})");
    ASSERT_TRUE(marker) << marker.error().text();
    EXPECT_EQ(marker->done, (std::vector<Item>{Item::index, Item::index, Item::favorites}));
    EXPECT_EQ(marker->report, (PreviousInstallReport{.quick_links = 3}));
    auto report = json::from_json_slice<Marker>(
        R"({"report": {"kept": ["permissions"], "full_disk_access_asked": true, "other": 1, "favorites": 2}})");
    EXPECT_EQ(report->report, (PreviousInstallReport{0, 2, 0, 0, true, {Item::permissions}}));

    struct Bad {
        std::string_view text;
        std::string_view error_start;
    };
    const Bad bad[] = {
        {R"({"report": {"kept": ["Index"]}})",
         "unknown variant `Index`, expected one of `quick_links`, `favorites`, `index`, `permissions`"},
        {R"({"report": {"quick_links": -1}})", "invalid value: integer `-1`, expected u64"},
        {R"({"report": {"quick_links": 2.0}})", "invalid type: floating point `2.0`, expected u64"},
        {R"({"report": {"favorites": 1, "favorites": 1}})", "duplicate field `favorites`"},
        {R"({"done": "index"})", "invalid type: string \"index\", expected a sequence"},
        {R"({"report": {"full_disk_access_asked": 1}})", "invalid type: integer `1`, expected a boolean"},
    };
    for (const Bad& b : bad) {
        auto read = json::from_json_slice<Marker>(b.text);
        ASSERT_FALSE(read) << b.text;
        EXPECT_TRUE(read.error().text().starts_with(b.error_start)) << read.error().text();
    }
}

class PreviousInstallFile : public testing::TempFolderTest {};

TEST_F(PreviousInstallFile, WritesDoneBeforeTheReport) {
    Marker marker{{Item::quick_links, Item::permissions}, {1, 2, 3, 4, true, {Item::favorites}}};
    auto path = temp / "previous-install.json";
    ASSERT_TRUE(write_json_file_atomic(path, marker));
    EXPECT_EQ(testing::read_file(path), R"({
  "done": [
    "quick_links",
    "permissions"
  ],
  "report": {
    "quick_links": 1,
    "favorites": 2,
    "index_folders": 3,
    "index_excluded": 4,
    "full_disk_access_asked": true,
    "kept": [
      "favorites"
    ]
  }
})");
    EXPECT_EQ(load_json_file<Marker>(path).value(), marker);
}

TEST(PreviousInstallParsers, CleanTheProfilesFiles) {
    auto links = parse_legacy_quick_links(R"([{"Name": "  Docs  ", "Target": " /home/a ", "Id": "ABC"},
        {"name": "  ", "target": "/t"}, {"name": "n", "target": ""}, ["X", "Star", "/s", "/app", "Star"],
        {"name": "g", "target": "/g", "applicationPath": "/a", "icon": "globe"}, {"name": "i", "target": "/i", "Icon": null}])");
    ASSERT_TRUE(links) << links.error();
    EXPECT_EQ(*links, (std::vector<QuickLink>{{"abc", "Docs", "/home/a", "", "link"}, {"x", "Star", "/s", "/app", "link"},
                                             {"", "g", "/g", "/a", "globe"}, {"", "i", "/i", "", "link"}}));
    EXPECT_EQ(parse_legacy_quick_links(R"([{"id": "1", "Id": "2"}])").error(), "duplicate field `id` at line 1 column 14");
    EXPECT_EQ(parse_legacy_quick_links(R"([{"name": 1}])").error(),
              "invalid type: integer `1`, expected a string at line 1 column 11");
    EXPECT_TRUE(parse_legacy_quick_links(R"([["1", "2", "3", "4", "5", "6"]])").error().starts_with("invalid length 6"));
    EXPECT_TRUE(parse_legacy_quick_links(R"({})").error().starts_with("invalid type: map, expected a sequence"));

    EXPECT_EQ(parse_legacy_favorites(R"(["/a/", "/a", "relative", "C:\\x", "C:", "/"])").value(),
              (std::vector<std::string>{"/a", "C:\\x", "/"}));
    EXPECT_FALSE(parse_legacy_favorites(R"(["/a", 1])"));

    EXPECT_EQ(parse_legacy_index_settings(R"({"Roots": [{"path": "/r/"}, "/s", "rel"], "excluded": ["D:", "/x", 1]})").value(),
              (LegacyIndexLists{{"/r", "/s"}, {"/x"}}));
    EXPECT_FALSE(parse_legacy_index_settings("{"));
}

TEST_F(PreviousInstallFile, ImportsEachItemOnce) {
    const std::vector<Item> all{Item::quick_links, Item::favorites, Item::index, Item::permissions};
    // A first start without a profile: every item done, nothing created.
    auto empty = import_previous_install(temp.path(), {}, all);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, PreviousInstallReport{});
    EXPECT_TRUE(pending_previous_install_items(temp.path()).empty());
    for (std::string_view store : {"quicklinks.json", "explorer/favorites.json", "explorer/index-settings.json"})
        EXPECT_FALSE(std::filesystem::exists(temp / store)) << store;

    testing::TempFolder data;
    PreviousInstallSource source;
    source.quick_links = {{"1", "Docs", "/docs", "", "link"}, {"2", "Docs", "/docs", "", "star"}};
    source.favorites = std::vector<std::string>{"/f", "/f/"};
    source.index_roots = {"/r", "/r/"};
    source.index_excluded = {"D:", "*.bak", "/x", "node_modules"}; // the last one is a built-in pattern
    source.full_disk_access_asked = true;
    source.index_completion_notification = false;
    auto report = import_previous_install(data.path(), source, all);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (PreviousInstallReport{1, 1, 1, 3, true, {}}));
    const IndexSettings settings = *load_json_file<IndexSettings>(data / "explorer/index-settings.json").value();
    EXPECT_EQ(settings.excluded, (std::vector<std::string>{"D:", "/x"}));
    EXPECT_EQ(settings.patterns.back(), "*.bak");
    EXPECT_EQ(load_permissions(data.path()), (Permissions{true, false}));
    EXPECT_EQ(load_previous_install_marker(data.path()).done, all);

    // Asked again (a marker lost, say): the stores hold it all already.
    std::filesystem::remove(data / previous_install_file_name);
    auto again = import_previous_install(data.path(), source, all);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (PreviousInstallReport{0, 0, 0, 0, false, {Item::favorites}}));
}

TEST_F(PreviousInstallFile, UnreadableItemsAndStoresStayPending) {
    temp.write_file("quicklinks.json", "{broken");
    PreviousInstallSource source;
    source.unreadable = {Item::index};
    source.favorites = std::vector<std::string>{};
    auto report = import_previous_install(temp.path(), source, std::vector<Item>{Item::quick_links, Item::favorites, Item::index});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->kept, std::vector<Item>{Item::quick_links});
    EXPECT_EQ(testing::read_file(temp / "quicklinks.json"), "{broken");
    EXPECT_EQ(testing::read_file(temp / "explorer/favorites.json"), "{\n  \"folders\": []\n}");
    EXPECT_EQ(pending_previous_install_items(temp.path()), (std::vector<Item>{Item::quick_links, Item::index, Item::permissions}));

    // A marker that cannot be written fails the import: the items are offered again.
    testing::TempFolder blocked;
    std::filesystem::create_directories(blocked / previous_install_file_name / "inside");
    source.unreadable.clear();
    source.index_roots = {"/r"};
    EXPECT_FALSE(import_previous_install(blocked.path(), source, std::vector<Item>{Item::index}));
    EXPECT_EQ(pending_previous_install_items(blocked.path()).size(), 4u);
}

} // namespace
} // namespace vorna::core
