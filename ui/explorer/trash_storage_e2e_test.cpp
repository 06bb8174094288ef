// The Trash's own folder in the real program on a private X server: an item
// trashed from the window, shown from the Trash with Show in Folder, lies in
// the home Trash's "files" folder, where its menu offers no Move to Trash,
// the command bar's trash button is off, and the Delete key is refused with
// the reason; the item keeps its name and its record, so the Trash still
// lists it and puts it back where it came from.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

// The menu entries the window shows now, for a failure's message.
std::string menu_entries(const std::vector<DumpNode>& nodes) {
    std::string entries;
    for (const DumpNode& n : nodes) {
        if (n.role == "menuitem") entries += " [" + n.label + "]";
    }
    return entries;
}

TEST_F(ExplorerOnX11, TheTrashsOwnFolderKeepsItsItemsAndTheirRecords) {
    const auto menu_now = [&] { return menu_entries(latest_nodes()); };
    std::ofstream(start / "t1.txt") << "kept";
    const fs::path trash = temp / "home" / ".local" / "share" / "Trash";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    const auto no_menu = [&] {
        return eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.role == "menuitem"; });
        });
    };
    const auto shown_folder = [&] {
        const auto panes = saved_panes();
        return panes ? current_folder(panes->front()) : std::string();
    };

    // The Trash is clicked in the sidebar, and its rows are chosen from once
    // it is drawn: the folder shown before may still hold a row of the same
    // name in the last dump, where the Trash's row is not.
    // The Trash's row is told from that one by the Info panel, which gives a
    // trashed item its deletion date.
    const auto open_trash = [&] {
        click_node(window, [](const DumpNode& n) { return n.element_id == "row:trash"; });
        return no_menu() && eventually([&] {
            const std::vector<DumpNode> nodes = latest_nodes();
            const auto row = std::ranges::find_if(nodes, row_named("t1.txt"));
            if (row == nodes.end()) return false;
            if (!row->has_state("selected")) {
                press_at(window, *row, "1");
                return false;
            }
            return std::ranges::any_of(nodes, [](const DumpNode& n) { return n.label.starts_with("Date Deleted"); });
        });
    };

    click_node(window, row_named("t1.txt"));
    ASSERT_TRUE(find_node(selected_row_named("t1.txt"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Delete"}));
    ASSERT_TRUE(eventually([&] { return fs::exists(trash / "files" / "t1.txt"); })) << output();
    const std::string record = read_text(trash / "info" / "t1.txt.trashinfo");
    ASSERT_NE(record.find("Path=" + (start / "t1.txt").string()), std::string::npos) << record;

    // From the Trash to the folder it keeps its items in.
    ASSERT_TRUE(open_trash()) << output();
    choose_from_row_menu(window, "t1.txt", "Show in Folder");
    ASSERT_TRUE(eventually([&] { return shown_folder() == (trash / "files").string(); })) << shown_folder();
    // The folder's own row, where it holds still: the Trash's row of the same
    // name may linger in a dump, and the revealed row is scrolled into view.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: files"; })) << output();
    const std::optional<DumpNode> row = settled_node(selected_row_named("t1.txt"));
    ASSERT_TRUE(row && no_menu()) << output();
    ASSERT_TRUE(press_at(window, *row, "3"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "Copy Path"; }))
        << output() << menu_now();
    EXPECT_TRUE(std::ranges::none_of(latest_nodes(), [](const DumpNode& n) {
        return n.role == "menuitem" && n.label == "Move to Trash";
    })) << "the item's menu in the Trash's folder";
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(no_menu());
    const std::optional<DumpNode> trash_button =
        find_node([](const DumpNode& n) { return n.element_id == "edit:trash"; });
    ASSERT_TRUE(trash_button);
    EXPECT_TRUE(trash_button->has_state("disabled")) << "the command bar's trash button";

    // The key asks anyway: refused, with the reason.
    ASSERT_TRUE(find_node(selected_row_named("t1.txt")));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Delete"}));
    const std::optional<DumpNode> detail = find_node([](const DumpNode& n) {
        return n.element_id == "message-detail" && n.label.find("t1.txt") != std::string::npos;
    });
    ASSERT_TRUE(detail) << output();
    EXPECT_NE(detail->label.find("This item is kept by the Trash, so it cannot be moved to the Trash."),
              std::string::npos)
        << detail->label;
    EXPECT_EQ(read_text(trash / "files" / "t1.txt"), "kept");
    EXPECT_FALSE(fs::exists(trash / "files" / "t1.txt.1"));
    EXPECT_EQ(read_text(trash / "info" / "t1.txt.trashinfo"), record);
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator{}), 1);

    // The record still leads the item home.
    click_node(window, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    // The sidebar is clicked once the message is gone: a frame still holding it
    // would take the click on its backdrop.
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
    })) << output();
    ASSERT_TRUE(open_trash()) << output();
    choose_from_row_menu(window, "t1.txt", "Restore");
    EXPECT_TRUE(eventually([&] { return fs::exists(start / "t1.txt"); })) << output();
    EXPECT_EQ(read_text(start / "t1.txt"), "kept");
}

} // namespace
} // namespace vorna::ui
