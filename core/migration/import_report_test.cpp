#include "core/migration/import_report.h"

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace st = import_status;

std::string with_items(std::string_view items) {
    return R"({"format": 1, "source": "mac", "location": "/prefs.plist", "time": 12, "complete": true, "items": )" +
           std::string(items) + "}";
}

std::string error_text(std::string_view text) {
    auto report = json::from_json_slice<Report>(text);
    return report ? "no error" : report.error().text();
}

TEST(ImportReport, ReadsItemsWithTheirStates) {
    auto report = json::from_json_slice<Report>(with_items(R"([
        {"item": "favorites", "state": "absent", "count": 3},
        {"count": 2, "state": "imported", "target": "favorites.json", "item": {"history": null}},
        {"item": "index", "state": "saved", "count": 0},
        {"item": "viewState", "state": "inPlace", "detail": "d"},
        {"item": "fileTags", "state": "kept", "target": "t"},
        {"item": "workspaces", "state": "failed", "reason": "r"}])"));
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->time, 12.0);
    EXPECT_EQ(report->source, ImportSource::mac);
    const std::vector<ReportItem> expected{
        {SnapshotSection::favorites, st::Absent{}}, {SnapshotSection::history, st::Imported{2, "favorites.json"}},
        {SnapshotSection::index, st::Saved{0}},     {SnapshotSection::viewState, st::InPlace{"d"}},
        {SnapshotSection::fileTags, st::Kept{"t"}}, {SnapshotSection::workspaces, st::Failed{"r"}},
    };
    EXPECT_EQ(report->items, expected);
    EXPECT_TRUE(json::from_json_slice<Report>(with_items("[]"))->items.empty());
    EXPECT_EQ(json::from_json_slice<Report>(R"([1, {"windows": null}, "w", 0.5, false, []])")->source,
              ImportSource::windows);
}

TEST(ImportReport, AnyBadPartFailsTheWholeReport) {
    struct Case {
        std::string text;
        std::string_view error_start;
    };
    const Case cases[] = {
        {with_items(R"([{"item": "favorites", "state": "imported", "count": 1}])"), "missing field `target`"},
        {with_items(R"([{"item": "favorites"}])"), "missing field `state`"},
        {with_items(R"([{"state": "absent"}])"), "missing field `item`"},
        {with_items(R"([{"item": "index", "item": "index", "state": "absent"}])"), "duplicate field `item`"},
        {with_items(R"([{"item": "index", "state": "absent", "state": "absent"}])"), "duplicate field `state`"},
        {with_items(R"([{"item": "index", "state": "saved", "count": 1, "count": 2}])"), "duplicate field `count`"},
        {with_items(R"([{"item": "index", "state": "gone"}])"),
         "unknown variant `gone`, expected one of `imported`, `saved`, `inPlace`, `kept`, `absent`, `failed`"},
        {with_items(R"([{"item": "index", "state": "saved", "count": -1}])"),
         "invalid value: integer `-1`, expected u64"},
        {with_items(R"([{"item": "index", "state": "kept", "target": 1}])"),
         "invalid type: integer `1`, expected a string"},
        {with_items(R"([["index", "absent"]])"), "invalid type: sequence, expected struct ReportItem"},
        {with_items(R"([{"item": "Index", "state": "absent"}])"), "unknown variant `Index`"},
        {with_items("{}"), "invalid type: map, expected a sequence"},
        {R"({"format": 1, "source": "linux", "location": "", "time": 0, "complete": true, "items": []})",
         "unknown variant `linux`, expected `mac` or `windows`"},
        {R"({"format": 1, "source": "mac", "location": "", "time": 0, "items": []})", "missing field `complete`"},
        {R"([1, "mac", "", 0, true])", "invalid length 5, expected struct Report with 6 elements"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(error_text(c.text).starts_with(c.error_start)) << c.text << " -> " << error_text(c.text);
    EXPECT_EQ(json_read_import_source(R"( "windows" )"), ImportSource::windows);
    EXPECT_FALSE(json_read_import_source(R"("Mac")"));
}

class ImportReportFiles : public testing::TempFolderTest {};

TEST_F(ImportReportFiles, CompletenessChoosesTheFile) {
    Report report{
        1,
        ImportSource::windows,
        "C:\\Users\\u",
        1700000000.25,
        false,
        {{SnapshotSection::favorites, st::Imported{3, "favorites.json"}}, {SnapshotSection::sidebar, st::Absent{}}}};
    ASSERT_TRUE(write_import_report(temp.path(), report));
    auto attempt = temp / "migration/legacy-import-attempt.json";
    EXPECT_EQ(testing::read_file(attempt), R"({
  "format": 1,
  "source": "windows",
  "location": "C:\\Users\\u",
  "time": 1700000000.25,
  "complete": false,
  "items": [
    {
      "item": "favorites",
      "state": "imported",
      "count": 3,
      "target": "favorites.json"
    },
    {
      "item": "sidebar",
      "state": "absent"
    }
  ]
})");
    EXPECT_EQ(load_json_file<Report>(attempt).value(), report);
    EXPECT_FALSE(std::filesystem::exists(temp / "migration/legacy-import.json"));

    report.complete = true;
    report.items = {{SnapshotSection::index, st::Saved{2}},
                    {SnapshotSection::viewState, st::InPlace{"d"}},
                    {SnapshotSection::fileShelf, st::Kept{"k"}},
                    {SnapshotSection::history, st::Failed{"why"}}};
    ASSERT_TRUE(write_import_report(temp.path(), report));
    EXPECT_FALSE(std::filesystem::exists(attempt));
    EXPECT_EQ(load_json_file<Report>(temp / "migration/legacy-import.json").value(), report);
}

TEST_F(ImportReportFiles, CompleteReportRemovesTheAttemptEvenWhenItsWriteFails) {
    temp.write_file("migration/legacy-import-attempt.json", "{}");
    temp.make_folder("migration/legacy-import.json"); // a folder where the report should go
    Report report;
    report.complete = true;
    EXPECT_FALSE(write_import_report(temp.path(), report));
    EXPECT_FALSE(std::filesystem::exists(temp / "migration/legacy-import-attempt.json"));
}

} // namespace
} // namespace vorna::core
