// Paste in the real program on a private X server follows what the
// clipboard offers, as its owner names it, whoever the owner is: on after
// the window copied files, off once Copy Path put text there instead, on
// when another program copies files (and the folder menu's Paste Items
// brings them), off when another program copies text. The command bar's
// Paste button and the folder's menu both say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/explorer_on_x11.h"
#include "testing/x11_selection_peers.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

using vorna::testing::bytes_of;

class PasteOfferOnX11 : public ExplorerOnX11 {
protected:
    // Waits for the command bar's Paste to be drawn on (or off).
    bool paste_shown(bool on) {
        return find_node([on](const DumpNode& n) {
                   return n.element_id == "edit:paste" && n.has_state("disabled") != on;
               })
            .has_value();
    }
    // The folder's menu (the command bar's More), left open: its Paste Items entry.
    std::optional<DumpNode> menu_paste_entry(const std::string& window) {
        EXPECT_TRUE(eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.role == "menuitem"; });
        })) << "a menu stays open";
        click_node(window, [](const DumpNode& n) { return n.element_id == "cmd:more"; });
        return settled_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "Paste Items"; });
    }
};

TEST_F(PasteOfferOnX11, PasteIsOnOnlyWhileTheClipboardOffersFiles) {
    fs::create_directories(temp / "src");
    std::ofstream(temp / "src" / "a.txt") << "a";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    click_node(window, row_named("note.txt"));
    ASSERT_TRUE(find_node(selected_row_named("note.txt"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+c"}));
    EXPECT_TRUE(paste_shown(true)) << "after the window copied a file";

    // The row is selected already: a right click alone opens its menu (a
    // click on a selected row's name would start renaming it).
    const std::optional<DumpNode> row = find_node(row_named("note.txt"));
    ASSERT_TRUE(row && press_at(window, *row, "3"));
    click_menu_item(window, "Copy Path");
    EXPECT_TRUE(paste_shown(false)) << "after Copy Path replaced the file by its path";
    std::optional<DumpNode> entry = menu_paste_entry(window);
    ASSERT_TRUE(entry) << output();
    EXPECT_TRUE(entry->has_state("disabled")) << "the folder menu's Paste Items after Copy Path";
    ASSERT_TRUE(xdotool({"key", "Escape"}));

    {
        const std::string list = "copy\nfile://" + (temp / "src" / "a.txt").string();
        vorna::testing::TestSelectionOwner files(server->display(), "CLIPBOARD",
                                                 {.formats = {{"x-special/gnome-copied-files", bytes_of(list)}}});
        ASSERT_TRUE(paste_shown(true)) << "after another program copied a file";
        entry = menu_paste_entry(window);
        ASSERT_TRUE(entry) << output();
        EXPECT_FALSE(entry->has_state("disabled")) << "the folder menu's Paste Items";
        ASSERT_TRUE(press_at(window, *entry, "1"));
        EXPECT_TRUE(eventually([&] { return read_text(start / "a.txt") == "a"; })) << output();
    }

    vorna::testing::TestSelectionOwner text(server->display(), "CLIPBOARD",
                                            {.formats = {{"UTF8_STRING", bytes_of("just words")}}});
    EXPECT_TRUE(paste_shown(false)) << "after another program copied text";
}

} // namespace
} // namespace vorna::ui
