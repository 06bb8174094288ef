#include "core/view_state/view_state_file.h"

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
class ViewStateFileTest : public vorna::testing::TempFolderTest {};

bool on_net(const Location& place) {
    const auto* folder = std::get_if<Location::Folder>(&place.place);
    return folder != nullptr && path_within(folder->path, "/net");
}

TEST(ViewStateJson, ReadsDefaultsAndSkipsUnknownMembers) {
    for (const char* document : {"{}", "[]", R"({"future": {"a": [1]}, "common": {"mode": "details", "sortKey":
        "name", "ascending": true, "tileSize": 150, "later": null}})"}) {
        const auto state = json::from_json_slice<ViewState>(document);
        ASSERT_TRUE(state) << document;
        EXPECT_EQ(*state, ViewState{}) << document;
    }
    const auto read = json::from_json_slice<ViewState>(R"({"visibleColumns": ["size", "size", "kind"],
        "folders": {"\\a": {"mode": {"gallery": null}, "sortKey": "lastUsed", "ascending": false, "tileSize": 1000},
                    "\\a": ["icons", "tags", true, 100]},
        "widths": {"name": 50}, "hierarchyWidths": {"\\a": 100}})");
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->visible_columns, (std::vector<ColumnKind>{ColumnKind::size, ColumnKind::size, ColumnKind::kind}));
    EXPECT_EQ(read->folders.at("\\a"), (ViewSettings{.tile_size = 100, .sort_key = ColumnKind::tags,
                                                     .mode = ViewMode::icons, .ascending = true}));
    const ViewState clean = ViewState::sanitize(*read);
    EXPECT_EQ(clean.visible_columns, (std::vector<ColumnKind>{ColumnKind::name, ColumnKind::size, ColumnKind::kind}));
    EXPECT_EQ(clean.column_width(ColumnKind::name), 140);
    EXPECT_EQ(clean.hierarchy_widths.at("\\a"), 135);
}

TEST(ViewStateJson, RefusesBrokenDocuments) {
    struct Case {
        std::string document;
        std::string error;
    };
    const std::string common_without_tile = R"({"common": {"mode": "details", "sortKey": "name", "ascending": true}})";
    const Case cases[] = {
        {R"({"common": {"mode": "Details", "sortKey": "name", "ascending": true, "tileSize": 1}})",
         "unknown variant `Details`, expected one of `details`, `list`, `icons`, `gallery`, `columns`, `grouped`"},
        {common_without_tile, "missing field `tileSize`"},
        {R"({"common": {"mode": "list", "sortKey": "name", "ascending": true, "tileSize": null}})", "invalid type"},
        {R"({"shared": 1})", "invalid type"},
        {R"({"shared": true, "shared": false})", "duplicate field `shared`"},
        {R"({"widths": {"width": 5}})", "unknown variant `width`"},
        {R"([false, ["details", "name", true, 150], {}, [], {}, {}, 7])", "invalid length 7"},
        {"  ", "EOF"},
    };
    for (const Case& c : cases) {
        const auto read = json::from_json_slice<ViewState>(c.document);
        ASSERT_FALSE(read) << c.document;
        EXPECT_NE(read.error().text().find(c.error), std::string::npos) << c.document << "\n" << read.error().text();
    }
}

TEST_F(ViewStateFileTest, WritesAllSixMembersInOrder) {
    const auto path = temp / "explorer/view-state.json";
    ASSERT_TRUE(write_view_state_file(ViewState{}, path));
    EXPECT_EQ(read_file(path), R"({
  "shared": false,
  "common": {
    "mode": "details",
    "sortKey": "name",
    "ascending": true,
    "tileSize": 150.0
  },
  "folders": {},
  "visibleColumns": [
    "name",
    "modified",
    "kind",
    "size"
  ],
  "widths": {},
  "hierarchyWidths": {}
})");
    EXPECT_EQ(load_view_state(path), ViewState{});
    EXPECT_EQ(load_view_state(temp / "missing.json"), ViewState{});
}

TEST_F(ViewStateFileTest, TwoWindowsSavingOneFolderKeepBothChanges) {
    const auto path = temp / "explorer/view-state.json";
    const ViewState base_a = load_view_state(path);
    const ViewState base_b = base_a;
    ViewState window_a = base_a;
    ViewState window_b = base_b;
    window_a.update_settings("/x", {.sort_key = ColumnKind::size, .ascending = false});
    window_b.update_settings("/x", {.tile_size = 220});
    window_b.set_column_width(ColumnKind::kind, 200);

    const auto written_a = save_view_state(path, base_a, window_a, on_net);
    ASSERT_TRUE(written_a);
    ASSERT_TRUE(save_view_state(path, base_b, window_b, on_net));
    const ViewState on_disk = load_view_state(path);
    EXPECT_EQ(on_disk.settings_for("/x"), (ViewSettings{.tile_size = 220, .sort_key = ColumnKind::size,
                                                        .mode = ViewMode::details, .ascending = false}));
    EXPECT_EQ(on_disk.column_width(ColumnKind::kind), 200);

    // Window A, now with its written state as base, does not undo B's tile size.
    window_a.update_settings("/y", {.mode = ViewMode::list});
    ASSERT_TRUE(save_view_state(path, *written_a, window_a, on_net));
    EXPECT_EQ(load_view_state(path).settings_for("/x").tile_size, 220);
}

TEST_F(ViewStateFileTest, RemoteFoldersStayOutOfTheFile) {
    const auto path = temp / "explorer/view-state.json";
    ViewState live;
    live.update_settings("/net/share/docs", {.mode = ViewMode::icons});
    live.update_settings("/home/u", {.mode = ViewMode::icons});
    live.hierarchy_widths[path_key("/net/share")] = 300;
    const auto written = save_view_state(path, ViewState{}, live, on_net);
    ASSERT_TRUE(written);
    const ViewState on_disk = load_view_state(path);
    EXPECT_EQ(on_disk.folders.size(), 1u);
    EXPECT_EQ(on_disk.settings_for("/home/u").mode, ViewMode::icons);
    EXPECT_TRUE(on_disk.hierarchy_widths.empty());
    EXPECT_EQ(live.settings_for("/net/share/docs").mode, ViewMode::icons); // kept in memory
}

// A file with a settings entry that lacks a member would otherwise make
// every later save fail: it is moved aside once and the save goes on.
TEST_F(ViewStateFileTest, AnUnreadableFileIsMovedAsideAndTheSaveGoesOn) {
    const std::string broken = R"({"folders": {"\\x": {"mode": "list", "sortKey": "name", "ascending": true}}})";
    const auto path = temp.write_file("explorer/view-state.json", broken);
    EXPECT_EQ(load_view_state(path), ViewState{}); // a new window starts from the defaults

    ViewState live;
    live.update_settings("/y", {.mode = ViewMode::gallery});
    ::testing::internal::CaptureStderr();
    const auto written = save_view_state(path, ViewState{}, live, on_net);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written);
    EXPECT_EQ(read_file(temp / "explorer/.view-state.json.unreadable"), broken);
    EXPECT_EQ(load_view_state(path).settings_for("/y").mode, ViewMode::gallery);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_NE(err.find(".view-state.json.unreadable"), std::string::npos) << err;
    EXPECT_NE(err.find("missing field `tileSize`"), std::string::npos) << err;

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(save_view_state(path, *written, live, on_net));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ViewStateFileTest, AFailedViewStateSaveIsReportedAndChangesNothing) {
    temp.write_file("explorer", "not a folder");
    ViewState live;
    live.update_settings("/y", {.mode = ViewMode::gallery});
    ::testing::internal::CaptureStderr();
    const auto written = save_view_state(temp / "explorer/view-state.json", ViewState{}, live, on_net);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(written);
    EXPECT_EQ(err, "보기 상태를 저장하지 못함: " + written.error().display_text() + "\n");
    EXPECT_EQ(read_file(temp / "explorer"), "not a folder");
}

} // namespace
} // namespace vorna::core
