#include "core/migration/previous_install.h"

#include <gtest/gtest.h>

#include "core/store/json_store.h"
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

} // namespace
} // namespace vorna::core
