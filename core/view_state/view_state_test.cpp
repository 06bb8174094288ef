#include "core/view_state/view_state.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

constexpr ViewSettings defaults{};

std::string lower_case_key(std::string_view path) { return lower_case(path_key(path)); }

ViewSettings settings(ViewMode mode, ColumnKind sort, bool ascending, double tile) {
    return ViewSettings{.tile_size = tile, .sort_key = sort, .mode = mode, .ascending = ascending};
}

TEST(ViewState, SettingsPerFolderAndShared) {
    ViewState state;
    EXPECT_EQ(state.settings_for("/x/none"), defaults);

    EXPECT_EQ(state.update_settings("/x/a/", {.mode = ViewMode::icons}).mode, ViewMode::icons);
    EXPECT_EQ(state.folders.count("\\x\\a"), 1u);
    const ViewSettings a = state.settings_for("/x/a");
    EXPECT_EQ(state.update_settings("/x/b", {.sort_key = ColumnKind::size, .ascending = false}),
              settings(ViewMode::details, ColumnKind::size, false, 150));

    EXPECT_EQ(state.toggle_shared("/x/a"), a); // the folder in view gives its settings to all
    EXPECT_EQ(state.settings_for("/x/b"), a);
    EXPECT_EQ(state.update_settings("/x/b", {.tile_size = 200}).tile_size, 200);
    EXPECT_EQ(state.common.tile_size, 200);
    EXPECT_EQ(state.toggle_shared("/x/b"), settings(ViewMode::details, ColumnKind::size, false, 150));
    EXPECT_EQ(state.settings_for("/x/a"), a);
}

TEST(ViewState, TileSizesAndWidthsAreKeptInRange) {
    ViewState state;
    struct Case {
        double given;
        double stored;
    };
    for (const Case& c : {Case{10, 90}, Case{1000, 260}, Case{std::nan(""), 150}, Case{INFINITY, 150}, Case{120, 120}}) {
        EXPECT_EQ(state.update_settings("/t", {.tile_size = c.given}).tile_size, c.stored) << c.given;
    }
    for (const Case& c : {Case{20, 140}, Case{5000, 2400}, Case{std::nan(""), 280}, Case{300, 300}}) {
        state.set_column_width(ColumnKind::name, c.given);
        EXPECT_EQ(state.column_width(ColumnKind::name), c.stored) << c.given;
    }
    EXPECT_EQ(state.column_width(ColumnKind::size), 90);
    state.widths[ColumnKind::size] = 10; // as a file may hold it
    EXPECT_EQ(state.column_width(ColumnKind::size), 72);
}

TEST(ViewState, SanitizeRepairsColumnsAndRanges) {
    ViewState state;
    state.visible_columns = {ColumnKind::size, ColumnKind::name, ColumnKind::size, ColumnKind::kind};
    state.common.tile_size = 1000;
    state.folders["k"] = settings(ViewMode::list, ColumnKind::name, true, std::nan(""));
    state.widths = {{ColumnKind::name, 50}, {ColumnKind::kind, std::nan("")}};
    state.hierarchy_widths = {{"a", 100}, {"b", 2000}, {"c", std::nan("")}};
    const ViewState clean = ViewState::sanitize(state);
    EXPECT_EQ(clean.visible_columns, (std::vector<ColumnKind>{ColumnKind::name, ColumnKind::size, ColumnKind::kind}));
    EXPECT_EQ(clean.common.tile_size, 260);
    EXPECT_EQ(clean.folders.at("k").tile_size, 150);
    EXPECT_EQ(clean.widths, (std::map<ColumnKind, double>{{ColumnKind::name, 140}, {ColumnKind::kind, 156}}));
    EXPECT_EQ(clean.hierarchy_widths, (std::map<std::string, double>{{"a", 135}, {"b", 1200}, {"c", 240}}));

    state.visible_columns.clear();
    EXPECT_EQ(ViewState::sanitize(state).visible_columns, std::vector<ColumnKind>{ColumnKind::name});
}

TEST(ViewState, MovesVisibleColumnsButNeverBeforeName) {
    ViewState state; // name, modified, kind, size
    EXPECT_TRUE(state.move_column(ColumnKind::size, 0));
    EXPECT_EQ(state.visible_columns,
              (std::vector<ColumnKind>{ColumnKind::name, ColumnKind::size, ColumnKind::modified, ColumnKind::kind}));
    EXPECT_FALSE(state.move_column(ColumnKind::size, 1));
    EXPECT_TRUE(state.move_column(ColumnKind::size, 99));
    EXPECT_EQ(state.visible_columns.back(), ColumnKind::size);
    EXPECT_FALSE(state.move_column(ColumnKind::name, 2));
    EXPECT_FALSE(state.move_column(ColumnKind::tags, 1));
}

// Settings stored by older versions under the lower-cased key are found
// only while that spelling names nothing on disk. The folder needs a name
// without capitals up to it, so it is made here rather than by mkdtemp.
TEST(ViewState, FindsLegacyLowerCaseKeysWhileTheSpellingIsFree) {
    vorna::testing::TempFolder temp;
    const std::string root = "/tmp/vorna-legacy-" + std::to_string(::getpid());
    const std::filesystem::path tree = temp / "tree";
    std::filesystem::create_directories(tree / "Photos");
    std::filesystem::create_directories(tree / "Music");
    std::filesystem::create_directories(tree / "music");
    std::filesystem::remove(root);
    std::filesystem::create_directory_symlink(tree, root);
    const ViewSettings stored = settings(ViewMode::gallery, ColumnKind::modified, false, 200);
    ViewState state;
    state.folders[lower_case_key(root + "/Photos")] = stored;
    state.folders[lower_case_key(root + "/Music")] = stored;

    EXPECT_EQ(state.settings_for(root + "/Photos"), stored);
    EXPECT_EQ(state.settings_for(root + "/Music"), defaults); // "music" is another folder
    EXPECT_EQ(state.settings_for(root + "/Photos"), stored);  // now from the cache
    std::filesystem::remove(root);
}

struct MergeCase {
    std::string what;
    ViewState base;
    ViewState mine;
    ViewState current;
    ViewState expected;
};

ViewState with(std::function<void(ViewState&)> change) {
    ViewState state;
    change(state);
    return state;
}

TEST(ViewState, MergeKeepsThisWindowsChangesAndEveryoneElses) {
    const ViewSettings sorted = settings(ViewMode::details, ColumnKind::size, true, 150);
    const ViewSettings tiled = settings(ViewMode::details, ColumnKind::name, true, 200);
    const ViewSettings both = settings(ViewMode::details, ColumnKind::size, true, 200);
    const std::string x = path_key("/x");
    const std::string legacy_spelled = path_key("/vorna-no-such-place/Dir");
    const ViewState plain;
    const MergeCase cases[] = {
        {"shared switched on here", plain, with([](auto& s) { s.shared = true; }), plain,
         with([](auto& s) { s.shared = true; })},
        {"shared switched on elsewhere", plain, plain, with([](auto& s) { s.shared = true; }),
         with([](auto& s) { s.shared = true; })},
        {"common field by field", plain, with([&](auto& s) { s.common = sorted; }),
         with([&](auto& s) { s.common = tiled; }), with([&](auto& s) { s.common = both; })},
        {"a new folder entry", plain, with([&](auto& s) { s.folders[x] = sorted; }), plain,
         with([&](auto& s) { s.folders[x] = sorted; })},
        {"two windows change one folder", plain, with([&](auto& s) { s.folders[x] = tiled; }),
         with([&](auto& s) { s.folders[x] = sorted; }), with([&](auto& s) { s.folders[x] = both; })},
        {"unchanged here, changed elsewhere", with([&](auto& s) { s.folders[x] = sorted; }),
         with([&](auto& s) { s.folders[x] = sorted; }), with([&](auto& s) { s.folders[x] = tiled; }),
         with([&](auto& s) { s.folders[x] = tiled; })},
        {"unchanged here, gone elsewhere", with([&](auto& s) { s.folders[x] = sorted; }),
         with([&](auto& s) { s.folders[x] = sorted; }), plain, plain},
        {"base knew it under the legacy key", with([&](auto& s) { s.folders[lower_case(legacy_spelled)] = sorted; }),
         with([&](auto& s) { s.folders[legacy_spelled] = sorted; }), plain, plain},
        {"columns changed here", plain,
         with([](auto& s) { s.visible_columns = {ColumnKind::name, ColumnKind::tags}; }),
         with([](auto& s) { s.visible_columns = {ColumnKind::name}; }),
         with([](auto& s) { s.visible_columns = {ColumnKind::name, ColumnKind::tags}; })},
        {"columns changed elsewhere", plain, plain, with([](auto& s) { s.visible_columns = {ColumnKind::name}; }),
         with([](auto& s) { s.visible_columns = {ColumnKind::name}; })},
        {"widths", with([](auto& s) { s.widths = {{ColumnKind::name, 300}}; }),
         with([](auto& s) { s.widths = {{ColumnKind::name, 300}, {ColumnKind::size, 100}}; }),
         with([](auto& s) { s.widths = {{ColumnKind::name, 400}, {ColumnKind::size, 80}, {ColumnKind::tags, 90}}; }),
         with([](auto& s) { s.widths = {{ColumnKind::name, 400}, {ColumnKind::size, 100}, {ColumnKind::tags, 90}}; })},
        {"hierarchy widths, clamped", with([](auto& s) { s.hierarchy_widths = {{"a", 300}}; }),
         with([](auto& s) { s.hierarchy_widths = {{"a", 300}, {"b", 5000}}; }),
         with([](auto& s) { s.hierarchy_widths = {{"a", 500}, {"c", 200}}; }),
         with([](auto& s) { s.hierarchy_widths = {{"a", 500}, {"b", 1200}, {"c", 200}}; })},
    };
    for (const MergeCase& c : cases) {
        EXPECT_EQ(ViewState::merge(c.base, c.mine, c.current), c.expected) << c.what;
    }
}

} // namespace
} // namespace vorna::core
