// The sidebar in a real window on the kelv test platform: clicks and drags
// through the real dispatch path, a temporary home and data folder, a
// mount-table fixture and a fake gio first on PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/connect_server_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sidebar/place_services.h"
#include "ui/sidebar/sidebar_view.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::read_file;
using vorna::testing::TempFolder;

class SidebarTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path home = temp.make_folder("home");
    std::filesystem::path work = temp.make_folder("home/work");
    ScopedEnv home_env{"HOME", home.string()};
    std::filesystem::path table = temp.write_file(
        "mounts", "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sdb1 /media/u/USB vfat rw 0 0\n");
    std::filesystem::path favorites =
        temp.write_file("data/explorer/favorites.json", "{\"folders\": [\"" + work.string() + "\"]}");
    ExplorerHarness h{temp / "data"};

    SidebarTest() {
        h.services.places =
            std::make_shared<const PlaceServices>(PlaceServices::Options{.table_path = table.string(), .gio = {}});
    }

    std::filesystem::path settings() const { return temp / "data/explorer/sidebar.json"; }
    std::string saved() const { return std::filesystem::exists(settings()) ? read_file(settings()) : "<none>"; }

    std::vector<std::string> labels(const kelv::Entity<ExplorerView>& view) {
        std::vector<std::string> out;
        h.read(view).sidebar.update(
            h.t.app(), [&](SidebarView& s, SidebarView::Cx&) { out = sidebar_labels(*s.rows(), s.inputs.language); });
        return out;
    }
    bool has_label(const kelv::Entity<ExplorerView>& view, std::string_view label) {
        const auto all = labels(view);
        return std::find(all.begin(), all.end(), label) != all.end();
    }
    kelv::Point centre(kelv::WindowId w, std::string_view id) {
        const std::optional<kelv::Bounds> bounds = h.t.bounds_of(w, id);
        EXPECT_TRUE(bounds) << id;
        return bounds ? bounds->center() : kelv::Point{};
    }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    // Presses the handle, moves through the x positions and, when asked, lets go.
    void drag_handle(kelv::WindowId w, std::initializer_list<float> xs, bool release = true) {
        const kelv::Point start = centre(w, "sidebar-resize");
        h.t.mouse_down(w, start);
        kelv::Point at = start;
        for (float x : xs) {
            at = {x, start.y};
            h.t.mouse_move(w, at, kelv::MouseButton::left);
            h.t.run_until_parked();
        }
        if (release) h.t.mouse_up(w, at);
        h.t.run_until_parked();
    }
};

TEST_F(SidebarTest, AHeaderClickWritesAtOnceAndLeavesOnlyTheHeader) {
    auto view = h.open(home.string());
    EXPECT_TRUE(has_label(view, "work"));
    click("section:favorites");
    EXPECT_EQ(saved(), "{\n  \"width\": 224.0,\n  \"collapsed\": \"favorites\"\n}");
    EXPECT_TRUE(has_label(view, "Favorites"));
    EXPECT_FALSE(has_label(view, "work"));
    click("section:favorites");
    EXPECT_EQ(saved(), "{\n  \"width\": 224.0,\n  \"collapsed\": \"\"\n}");
    EXPECT_TRUE(has_label(view, "work"));
}

TEST_F(SidebarTest, DraggingTheHandleHidesShowsAndClampsAndWritesOnRelease) {
    auto view = h.open(home.string());
    const kelv::WindowId w = h.last_window;
    drag_handle(w, {300, 500, 155}, false);
    EXPECT_TRUE(h.read(view).sidebar_hidden) << "below 156 px the sidebar hides";
    EXPECT_FLOAT_EQ(h.read(view).sidebar_width, 300);
    EXPECT_EQ(saved(), "<none>") << "nothing is written while the button is held";
    h.t.mouse_up(w, {155, 100});
    h.t.run_until_parked();
    EXPECT_EQ(saved(), "{\n  \"width\": 300.0,\n  \"collapsed\": \"\"\n}") << "written once, on release";
    EXPECT_FLOAT_EQ(h.t.bounds_of(w, "sidebar")->size.width, 7);

    std::filesystem::remove(settings());
    h.t.click(w, {400, 300});
    h.t.run_until_parked();
    EXPECT_EQ(saved(), "<none>") << "a release with nothing changed writes nothing";

    drag_handle(w, {156});
    EXPECT_FALSE(h.read(view).sidebar_hidden);
    EXPECT_FLOAT_EQ(h.read(view).sidebar_width, 180) << "from the strip, 156 px opens at the narrowest width";
    EXPECT_EQ(saved(), "{\n  \"width\": 180.0,\n  \"collapsed\": \"\"\n}");

    drag_handle(w, {170});
    EXPECT_FLOAT_EQ(h.read(view).sidebar_width, 180);
}

TEST_F(SidebarTest, ADoubleClickOnTheHandleRestoresTheDefaultWidthASingleClickDoesNothing) {
    auto view = h.open(home.string());
    const kelv::WindowId w = h.last_window;
    drag_handle(w, {100});
    std::filesystem::remove(settings());
    ASSERT_TRUE(h.read(view).sidebar_hidden);

    click("sidebar-resize");
    EXPECT_TRUE(h.read(view).sidebar_hidden);
    EXPECT_EQ(saved(), "<none>");

    const kelv::Point handle = centre(w, "sidebar-resize");
    h.t.mouse_down(w, handle, kelv::MouseButton::left, 2);
    h.t.mouse_up(w, handle, kelv::MouseButton::left, 2);
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(view).sidebar_hidden);
    EXPECT_FLOAT_EQ(h.read(view).sidebar_width, 224);
    EXPECT_EQ(saved(), "{\n  \"width\": 224.0,\n  \"collapsed\": \"\"\n}");
}

TEST_F(SidebarTest, SettingsAreReadClampedAndUnknownSectionsWrittenBack) {
    temp.write_file("data/explorer/sidebar.json", R"({"width": 50, "collapsed": "tags,,favorites,recent, tags"})");
    auto view = h.open(home.string());
    EXPECT_FLOAT_EQ(h.read(view).sidebar_width, 180);
    EXPECT_FALSE(h.read(view).sidebar_hidden);
    EXPECT_FALSE(has_label(view, "work")) << "Favorites is collapsed";
    EXPECT_FALSE(has_label(view, "Red")) << "Tags is collapsed";
    EXPECT_TRUE(has_label(view, "Recents")) << "\"recent\" names no section";

    drag_handle(h.last_window, {250});
    EXPECT_EQ(saved(), "{\n  \"width\": 250.0,\n  \"collapsed\": \" tags,favorites,recent,tags\"\n}");
}

TEST_F(SidebarTest, TwoWindowsEachSaveOnlyTheirOwnChanges) {
    auto first = h.open(home.string());
    const kelv::WindowId first_window = h.last_window;
    auto second = h.open(home.string());
    const kelv::WindowId second_window = h.last_window;
    h.t.click_id(first_window, "section:tags");
    drag_handle(second_window, {250});
    EXPECT_EQ(saved(), "{\n  \"width\": 250.0,\n  \"collapsed\": \"tags\"\n}");
    h.t.click_id(second_window, "section:locations");
    EXPECT_EQ(saved(), "{\n  \"width\": 250.0,\n  \"collapsed\": \"locations,tags\"\n}");
    (void)first;
    (void)second;
}

TEST_F(SidebarTest, RowsOpenTheirPlacesAndTheAddButtonFollowsTheFocusedPane) {
    auto view = h.open(home.string());
    auto add_button_opacity = [&] {
        h.t.run_until_parked();
        return h.t.window(h.last_window).element_by_id("favorite-add")->style.opacity;
    };
    EXPECT_LT(add_button_opacity(), 1.0F) << "the home's row stands under Locations: adding it would show nothing";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.recent_custom_tags = {"urgent"};
        cx.notify();
    });
    EXPECT_TRUE(has_label(view, "urgent")) << "the rows kept between frames follow the window's tags";

    click("row:trash");
    EXPECT_TRUE(std::holds_alternative<core::Location::Trash>(h.read(view).focused_pane().location.place));
    EXPECT_LT(add_button_opacity(), 1.0F);
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Tag{"빨간색"}}}});
    EXPECT_LT(add_button_opacity(), 1.0F);
    click("branch:fav:" + work.string());
    EXPECT_EQ(h.location(view), work.string());
    EXPECT_LT(add_button_opacity(), 1.0F) << "already a favourite";

    const std::filesystem::path other = temp.make_folder("home/other");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    EXPECT_FLOAT_EQ(add_button_opacity(), 1.0F) << "a folder the Favorites section would list";
    click("favorite-add");
    EXPECT_NE(read_file(favorites).find("\"" + other.string() + "\""), std::string::npos);
    EXPECT_EQ(h.read(view).favorite_paths, (std::vector<std::string>{work.string(), other.string()}));
    EXPECT_TRUE(has_label(view, "other"));
}

TEST_F(SidebarTest, TheSidebarFollowsWhatTheWindowChangesOutsideIt) {
    auto view = h.open(home.string());
    const kelv::WindowId w = h.last_window;
    const auto selected = [&](const std::string& id) {
        for (const kelv::AccessibilityNode& node : h.t.window(w).accessibility_tree().nodes) {
            if (node.element_id == id) return std::ranges::find(node.states, "selected") != node.states.end();
        }
        ADD_FAILURE() << "no element " << id;
        return false;
    };
    const std::string work_row = "branch:fav:" + work.string();
    EXPECT_FALSE(selected(work_row));
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{work.string()}}}});
    EXPECT_TRUE(selected(work_row)) << "the focused pane's new place, reached without the sidebar";
    EXPECT_FALSE(selected("branch:loc:" + home.string()));

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sidebar_hidden = true;
        cx.notify();
    });
    EXPECT_FLOAT_EQ(h.t.bounds_of(w, "sidebar")->size.width, 7);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sidebar_hidden = false;
        v.sidebar_collapsed.insert("favorites");
        cx.notify();
    });
    EXPECT_FLOAT_EQ(h.t.bounds_of(w, "sidebar")->size.width, 224);
    EXPECT_FALSE(h.t.bounds_of(w, work_row)) << "Favorites is collapsed";
}

TEST_F(SidebarTest, ARowDroppedOnAFolderRowOfTheSidebarGoesIntoThatFolder) {
    temp.write_file("home/note.txt", "x");
    auto view = h.open(home.string());
    const std::vector<std::string> names = h.row_names(view);
    const auto found = std::ranges::find(names, "note.txt");
    ASSERT_NE(found, names.end());
    const std::optional<kelv::Bounds> row =
        h.t.bounds_of(h.last_window, "row:" + std::to_string(found - names.begin()));
    ASSERT_TRUE(row);
    h.t.drag(h.last_window, {row->origin.x + 40, row->center().y},
             centre(h.last_window, "branch:fav:" + work.string()));
    h.t.run_until_parked();
    EXPECT_TRUE(std::filesystem::exists(work / "note.txt"));
    EXPECT_FALSE(std::filesystem::exists(home / "note.txt")) << "same device: a move";
}

TEST_F(SidebarTest, NetworkOpensConnectToServer) {
    auto view = h.open(home.string());
    click("row:network");
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_TRUE(h.read(view).sheet->is<sheet::ConnectToServer>());
}

TEST_F(SidebarTest, AFolderRowBrightensItsChevronUnderThePointerAndOpensItsMenuOnARightPress) {
    auto view = h.open(home.string());
    const kelv::WindowId w = h.last_window;
    const std::string key = "fav:" + work.string();
    const auto chevron_opacity = [&](const std::string& row_key) {
        return h.t.window(w).element_by_id("chevron:" + row_key)->style.opacity;
    };
    EXPECT_FLOAT_EQ(chevron_opacity(key), 0.55F);
    // Over the row's label, not the chevron itself.
    h.t.mouse_move(w, centre(w, "branch:" + key));
    EXPECT_FLOAT_EQ(chevron_opacity(key), 1.0F);
    EXPECT_FLOAT_EQ(chevron_opacity("vol:/"), 0.55F) << "only the row under the pointer";
    h.t.mouse_move(w, centre(w, "row:trash"));
    EXPECT_FLOAT_EQ(chevron_opacity(key), 0.55F);

    const kelv::Point at = centre(w, "branch:" + key);
    h.t.mouse_down(w, at, kelv::MouseButton::right);
    h.t.mouse_up(w, at, kelv::MouseButton::right);
    ASSERT_TRUE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.read(view).menus->context_menu->target, ContextMenuTarget::sidebar_place(work.string()));
    EXPECT_EQ(h.location(view), home.string()) << "the menu opens without navigating";
}

TEST_F(SidebarTest, BranchesAreListedInTheBackgroundAndAFailureShowsUntilOpenedAgain) {
    temp.make_folder("home/work/beta");
    temp.make_folder("home/work/Alpha");
    temp.make_folder("home/work/.dot");
    temp.write_file("home/work/file.txt", "x");
    auto view = h.open(home.string());
    const std::string key = "fav:" + work.string();
    click("chevron:" + key);
    const std::vector<std::string> after_work = [&] {
        auto all = labels(view);
        const auto at = std::find(all.begin(), all.end(), "work");
        return std::vector<std::string>(at, at + 3);
    }();
    EXPECT_EQ(after_work, (std::vector<std::string>{"work", "Alpha", "beta"}));

    click("branch:" + key + ">" + (work / "beta").string());
    EXPECT_EQ(h.location(view), (work / "beta").string());

    h.dispatch(view, {core::ScreenCommand::ToggleHidden{}});
    EXPECT_TRUE(has_label(view, ".dot")) << "show-hidden lists the branches again";

    // A folder gone since the window opened: its branch says so until it is opened again.
    const std::string alpha = (work / "Alpha").string();
    std::filesystem::remove(alpha);
    click("chevron:" + key + ">" + alpha);
    EXPECT_TRUE(has_label(view, "The folder could not be read."));
    temp.make_folder("home/work/Alpha");
    EXPECT_TRUE(has_label(view, "The folder could not be read.")) << "no listing each frame";
    click("chevron:" + key + ">" + alpha);
    click("chevron:" + key + ">" + alpha);
    EXPECT_FALSE(has_label(view, "The folder could not be read."));
}

TEST_F(SidebarTest, ABranchOpenedAgainShowsTheFoldersItListedTheFirstTime) {
    temp.make_folder("home/work/one");
    auto view = h.open(home.string());
    const std::string chevron = "chevron:fav:" + work.string();
    click(chevron);
    ASSERT_TRUE(has_label(view, "one"));
    click(chevron);
    EXPECT_FALSE(has_label(view, "one"));
    temp.make_folder("home/work/two");
    click(chevron);
    EXPECT_TRUE(has_label(view, "one"));
    EXPECT_FALSE(has_label(view, "two")) << "the folder is not listed again";
}

TEST_F(SidebarTest, AFailedEjectShowsOneMessageAndReadsTheVolumesAgain) {
    const auto bin = temp.make_folder("bin");
    temp.write_file("bin/gio", "#!/bin/sh\necho 'device is busy' >&2\nexit 1\n");
    std::filesystem::permissions(bin / "gio", std::filesystem::perms::owner_all);
    ScopedEnv path_env("PATH", bin.string() + ":" + std::getenv("PATH"));

    auto view = h.open(home.string());
    EXPECT_TRUE(has_label(view, "USB"));
    EXPECT_TRUE(has_label(view, "Computer"));
    std::string eject_id;
    for (const kelv::AccessibilityNode& node : h.t.window(h.last_window).accessibility_tree().nodes) {
        if (node.element_id.starts_with("eject:")) {
            EXPECT_TRUE(eject_id.empty()) << "only the USB volume can be ejected";
            eject_id = node.element_id;
        }
    }
    ASSERT_FALSE(eject_id.empty());

    temp.write_file("mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/u/USB vfat rw 0 0\n"
                              "/dev/sdc1 /run/media/u/CARD vfat rw 0 0\n");
    click(eject_id);
    const ExplorerView& v = h.read(view);
    ASSERT_TRUE(v.sheet);
    const auto* message = v.sheet->get_if<sheet::Message>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->title, "Cannot Eject 'USB'");
    EXPECT_EQ(message->detail, "Close any open files and try again. (device is busy)");
    EXPECT_TRUE(v.sheets->pending_messages.waiting().empty());
    EXPECT_TRUE(has_label(view, "CARD")) << "the volumes are read again after the eject";
    EXPECT_TRUE(has_label(view, "USB"));
}

} // namespace
} // namespace vorna::ui
