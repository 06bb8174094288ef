// The context menus of the real program on a private X server: a right click
// on a file row, then "Make Alias" and "Copy Path" picked with the pointer;
// the Tags column shown from the header's menu, a tag given through "Add
// Tags…" and its sheet, and the file moved to the Trash from the menu; a
// right click on one of several selected files acts on them all.
#include <gtest/gtest.h>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class ContextMenuOnX11 : public ExplorerOnX11 {
protected:
    std::string clipboard_text() {
        return run_child({"xclip", "-o", "-selection", "clipboard"},
                         {.extra_environment = {"DISPLAY=" + server->display()}})
            .out;
    }
    // Right-clicks the node and picks the menu item with this label.
    void pick_from_menu_of(const std::string& window, const std::function<bool(const DumpNode&)>& target,
                           const std::string& label) {
        const auto pressed = find_node(target);
        ASSERT_TRUE(pressed) << output();
        ASSERT_TRUE(press_at(window, *pressed, "3"));
        const auto item = find_node([&](const DumpNode& n) { return n.role == "menuitem" && n.label == label; });
        ASSERT_TRUE(item) << "no menu item " << label;
        screenshot(static_cast<std::uint32_t>(std::stoul(window)), "items-menu.png");
        ASSERT_TRUE(press_at(window, *item, "1"));
    }
    void pick_for_note(const std::string& window, const std::string& label) {
        pick_from_menu_of(window, [](const DumpNode& n) { return n.role == "row" && n.label == "note.txt"; }, label);
    }
};

TEST_F(ContextMenuOnX11, MakeAliasAndCopyPathFromTheItemsMenuOfAFileRow) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    pick_for_note(window_id, "Make Alias");
    const std::filesystem::path alias = start / "note.txt alias";
    EXPECT_TRUE(eventually([&] { return std::filesystem::is_symlink(alias); })) << output();
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(alias, error), start / "note.txt");
    // The new link is selected once its folder has reloaded; only then is the
    // next right click on the note sure to select the note.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "note.txt alias" && n.has_state("selected"); }))
        << output();

    pick_for_note(window_id, "Copy Path");
    std::string copied;
    EXPECT_TRUE(eventually([&] { return (copied = clipboard_text()) == (start / "note.txt").string(); })) << copied;

    ASSERT_TRUE(xdotool({"key", "Escape"}));
}

TEST_F(ContextMenuOnX11, ATagGivenThroughTheMenuShowsInTheTagsColumnAndTheTrashTakesTheFile) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    // The details header's menu shows the Tags column.
    pick_from_menu_of(window_id, [](const DumpNode& n) { return n.element_id == "column:0"; }, "Tags");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id.starts_with("row-tags:"); })) << output();

    pick_for_note(window_id, "Add Tags…");
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "tags-input"; });
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Beach"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "tag-remove:0"; })) << "the tag is on the item";
    screenshot(*window, "tags-sheet.png");
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "tags-done"; });

    const auto tags_cell = find_node([](const DumpNode& n) {
        return n.element_id.starts_with("row-tags:") && n.label.find("Beach") != std::string::npos;
    });
    EXPECT_TRUE(tags_cell) << "the listing shows the new tag";
    screenshot(*window, "tags-column.png");

    pick_for_note(window_id, "Move to Trash");
    const std::filesystem::path trashed = temp / "home/.local/share/Trash/files/note.txt";
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(start / "note.txt") && std::filesystem::exists(trashed); }))
        << output();

    ASSERT_TRUE(xdotool({"key", "Escape"}));
}

TEST_F(ContextMenuOnX11, ARightClickActsOnTheWholeSelectionAndLeavesTheSortAlone) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(start / name) << name;
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    // A right click on a column header opens the columns menu; the release does not sort.
    const auto name_header = find_node([](const DumpNode& n) { return n.element_id == "column:0"; });
    ASSERT_TRUE(name_header && name_header->has_state("ascending")) << output();
    ASSERT_TRUE(press_at(window_id, *name_header, "3"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "Tags"; })) << output();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.role == "menuitem"; }); }));
    const auto header_after = find_node([](const DumpNode& n) { return n.element_id == "column:0"; });
    ASSERT_TRUE(header_after);
    EXPECT_TRUE(header_after->has_state("ascending")) << "the right button sorted the listing";

    // Three files selected with Control held; a right click on one keeps all three.
    click_node(window_id, row_named("a.txt"));
    ASSERT_TRUE(find_node(selected_row_named("a.txt")));
    ASSERT_TRUE(xdotool({"keydown", "Control_L"}));
    click_node(window_id, row_named("b.txt"));
    click_node(window_id, row_named("c.txt"));
    ASSERT_TRUE(xdotool({"keyup", "Control_L"}));
    ASSERT_TRUE(find_node(selected_row_named("c.txt")) && find_node(selected_row_named("b.txt")) &&
                find_node(selected_row_named("a.txt")))
        << output();

    pick_from_menu_of(window_id, row_named("b.txt"), "Move to Trash");
    const std::filesystem::path trash = temp / "home/.local/share/Trash/files";
    EXPECT_TRUE(eventually([&] {
        return std::filesystem::exists(trash / "a.txt") && std::filesystem::exists(trash / "b.txt") &&
               std::filesystem::exists(trash / "c.txt");
    })) << output();
    EXPECT_TRUE(std::filesystem::exists(start / "note.txt")) << "only the selection goes to the Trash";
}

} // namespace
} // namespace vorna::ui
