// The Info panel and Quick Look in the real program on a private X server,
// driven as a user would with xdotool: the panel a new window shows, a
// click on a folder (its counted size appears), a click on a text file and
// Space (Quick Look shows its text), Space again, the panel's close button,
// then the command bar's Info button. The accessibility dump and
// screenshots show each state.
#include <gtest/gtest.h>

#include <fstream>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class InfoPanelOnX11 : public ExplorerOnX11 {
  protected:
    bool key(const std::string& keys) { return xdotool({"key", "--clearmodifiers", keys}); }
    static auto row(std::string name) {
        return [name](const DumpNode& n) { return n.role == "row" && n.label == name; };
    }
    static auto with_id(std::string id) {
        return [id](const DumpNode& n) { return n.element_id == id; };
    }
    bool gone(std::string_view id) {
        return eventually([&] {
            return std::ranges::none_of(latest_nodes(), [&](const DumpNode& n) { return n.element_id == id; });
        });
    }
};

// A search hit selected over the listing is what the panel tells of.
TEST_F(InfoPanelOnX11, ThePanelDescribesTheSelectedSearchHit) {
    std::ofstream(start / "inner" / "found-hit.txt") << "eleven byte";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    ASSERT_TRUE(find_node(row("inner"))) << output();
    type_in_search_field(id, "found-hit");
    click_node(id, [](const DumpNode& n) { return n.role == "listitem" && n.label == "found-hit.txt"; });
    EXPECT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id.starts_with("prop:") && n.label == "Size: 11 bytes";
    })) << "the hit's own size, not \"No item selected\"; " << output();
}

TEST_F(InfoPanelOnX11, ThePanelDescribesTheSelectionAndQuickLookShowsAFile) {
    std::ofstream(start / "inner" / "data.bin") << std::string(1500, 'x');
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));

    // A new window shows the panel.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "inspector" && n.role == "complementary"; }))
        << output();

    // A folder: its size is counted in the background and shown in a property row.
    click_node(id, row("inner"));
    const auto size_row = find_node([](const DumpNode& n) {
        return n.element_id.starts_with("prop:") && n.label.starts_with("Folder Size: ") &&
               n.label.find("(1 file)") != std::string::npos;
    });
    EXPECT_TRUE(size_row) << output();
    screenshot(*window, "info-panel-folder.png");

    // A text file, then Space: Quick Look shows its text.
    click_node(id, row("note.txt"));
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id.starts_with("prop:") && n.label == "Size: 5 bytes";
    })) << output();
    ASSERT_TRUE(key("space"));
    const auto text = find_node([](const DumpNode& n) { return n.element_id == "quick-look-text"; });
    ASSERT_TRUE(text) << output();
    EXPECT_EQ(text->label, "hello");
    screenshot(*window, "quick-look-text.png");
    ASSERT_TRUE(key("space"));
    EXPECT_TRUE(gone("quick-look-text")) << "Space closes Quick Look";

    click_node(id, with_id("inspector-close"));
    EXPECT_TRUE(gone("inspector")) << "the close button hides the panel";
    screenshot(*window, "info-panel-closed.png");
    click_node(id, with_id("cmd:info"));
    EXPECT_TRUE(find_node(with_id("inspector"))) << "the Info button shows it again";
}

} // namespace
} // namespace vorna::ui
