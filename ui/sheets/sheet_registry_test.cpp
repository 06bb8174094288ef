// Every registered sheet through the one path the view has for all of them:
// opened, confirmed and cancelled on the kelv test platform over a real
// folder. A kind registered without a row here fails the test.
#include "ui/sheets/sheet_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

// What a kind does when opened with an empty payload.
struct Expected {
    bool drawn;         // it shows a card
    std::size_t fields; // text fields made when it opens
    bool confirm_closes;
};

const std::map<std::string_view, Expected> expected = {
    {"new-folder", {true, 1, true}},      // makes "New Folder", the name it starts with
    {"save-workspace", {true, 1, false}}, // no name: the reason shows
    {"rename", {true, 3, false}},         // no items: nothing to rename
    {"name-conflict", {false, 0, true}},
    {"message", {true, 0, true}},
    {"tags", {true, 1, false}}, // the editor stays open after an add
    {"delete-permanently", {true, 0, true}},
    {"empty-trash", {true, 0, true}},
    {"move-without-trash", {true, 0, true}}, // confirming closes it and runs its (empty) operation
    {"connect-to-server", {true, 3, false}}, // an empty address: the reason shows
    {"network-computers", {true, 0, false}},
    {"compress", {true, 1, false}}, // no items: nothing to compress
    {"archive-password", {true, 1, false}}, // an empty password keeps it open
    {"archive", {false, 0, false}},
    {"archive-progress", {false, 0, false}},
    {"compare-sync", {true, 1, false}}, // no path to compare: the sheet asks for one
    {"cleanup", {false, 0, false}},
    {"transfers", {true, 0, true}},
    {"similar-files", {true, 0, true}},
    {"quick-look", {true, 0, false}},
    {"file-shelf", {true, 0, false}},
    {"customize-folder", {false, 0, false}}, // no folder to colour
    {"download-offer", {true, 0, true}}, // nothing to install: confirming closes
    {"index-settings", {true, 1, false}}, // the pattern field; Enter adds, Close closes
    {"confirm", {true, 0, true}}, // accepting closes it and registers in the background
    {"type-path", {true, 1, false}}, // an empty path is not taken
};

TEST(SheetRegistry, EachKindOpensConfirmsAndCancelsThroughTheViewsOnePath) {
    TempFolder temp;
    const fs::path home = temp.make_folder("home");
    ScopedEnv home_env{"HOME", home.string()};
    ExplorerHarness h{temp / "data"};
    auto view = h.open(home.string());
    kelv::Window& window = h.t.window(h.last_window);
    const auto scrim_shown = [&] { return h.t.bounds_of(h.last_window, "dialog-scrim").has_value(); };
    const auto open = [&](const RegisteredSheet& kind) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, kind.make(), cx); });
    };
    const auto fields = [&] {
        std::size_t made = 0;
        for (const auto& input : h.read(view).sheets->sheet_inputs)
            made += input ? 1 : 0;
        return made;
    };

    std::set<std::string_view> names;
    for (const RegisteredSheet& kind : registered_sheets()) {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(names.insert(kind.name).second) << "registered twice";
        const auto row = expected.find(kind.name);
        ASSERT_NE(row, expected.end()) << "a registered sheet without a row in this test";
        const Expected& want = row->second;

        open(kind);
        ASSERT_TRUE(h.read(view).sheet);
        EXPECT_EQ(h.read(view).sheet->name(), kind.name);
        EXPECT_EQ(scrim_shown(), want.drawn);
        EXPECT_EQ(fields(), want.fields);
        if (want.fields > 0) {
            EXPECT_TRUE(h.read(view).sheets->sheet_inputs[0]->focus_handle().is_focused(window))
                << "the first field has the keys";
        }

        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
        EXPECT_EQ(!h.read(view).sheet, want.confirm_closes);
        if (h.read(view).sheet) {
            EXPECT_EQ(h.read(view).sheet->name(), kind.name) << "kept as it was";
        }

        // Cancelled: Escape closes every sheet and the listing has the keys again.
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
        open(kind);
        h.t.key(h.last_window, "escape");
        EXPECT_FALSE(h.read(view).sheet);
        EXPECT_FALSE(scrim_shown());
        EXPECT_EQ(fields(), 0u);
        EXPECT_TRUE(h.read(view).focus_handle.is_focused(window));
    }
    EXPECT_EQ(names.size(), expected.size()) << "a row for a sheet that is not registered";
    EXPECT_TRUE(fs::is_directory(home / "New Folder"));
}

} // namespace
} // namespace vorna::ui
