// The Info panel and Quick Look in the real program on a private X server,
// driven as a user would with xdotool: the panel a new window shows, a
// click on a folder (its counted size appears), a click on a text file and
// Space (Quick Look shows its text), Space again, the panel's close button,
// then the command bar's Info button. The accessibility dump and
// screenshots show each state.
#include <gtest/gtest.h>

#include <fstream>

#include "core/stores/tag_store.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class InfoPanelOnX11 : public ExplorerOnX11 {
  protected:
    static auto row(std::string name) {
        return [name](const DumpNode& n) { return n.role == "row" && n.label == name; };
    }
    // The window's id once it is focused, or "" (with a failure recorded).
    std::string focused(const RunningChild& program) {
        const std::optional<std::uint32_t> window = window_of(program.pid());
        EXPECT_TRUE(window) << output();
        if (!window) return "";
        const std::string id = std::to_string(*window);
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", id}));
        return id;
    }
    // Searches the folder by name for `query` and selects the hit named `hit`.
    void select_hit(const std::string& id, const std::string& query, const std::string& hit) {
        type_in_search_field(id, query);
        click_node(id, [hit](const DumpNode& n) { return n.role == "listitem" && n.label == hit; });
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
    const std::string id = focused(program);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(find_node(row("inner"))) << output();
    select_hit(id, "found-hit", "found-hit.txt");
    EXPECT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id.starts_with("prop:") && n.label == "Size: 11 bytes";
    })) << "the hit's own size, not \"No item selected\"; " << output();
}

// The panel's buttons act on the hit it shows, not on the listing's row
// selected beneath the results.
TEST_F(InfoPanelOnX11, ThePanelsQuickLookAndTagsActOnTheSelectedSearchHit) {
    std::ofstream(start / "inner" / "found-hit.txt") << "eleven byte";
    RunningChild program = launch({start.string()});
    const std::string id = focused(program);
    ASSERT_FALSE(id.empty());
    const auto window = static_cast<std::uint32_t>(std::stoul(id));
    click_node(id, row("note.txt"));
    ASSERT_TRUE(find_node(selected_row_named("note.txt"))) << output();

    select_hit(id, "found-hit", "found-hit.txt");
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id.starts_with("prop:") && n.label == "Size: 11 bytes";
    })) << output();

    click_settled_node(id, id_is("inspector-quick-look"));
    const auto text = find_node([](const DumpNode& n) { return n.element_id == "quick-look-text"; });
    ASSERT_TRUE(text) << output();
    EXPECT_EQ(text->label, "eleven byte") << "the hit's text, not the listing's note.txt";
    screenshot(window, "info-panel-hit-quick-look.png");
    click_node(id, id_is("quick-close"));
    ASSERT_TRUE(gone("quick-look-text"));

    click_settled_node(id, id_is("inspector-tags"));
    click_node(id, id_is("tags-input"));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "trip"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "tag-remove:0"; })) << output();
    screenshot(window, "info-panel-hit-tags.png");
    click_node(id, id_is("tags-done"));
    ASSERT_TRUE(gone("tags-done"));

    const core::TagStore store = core::TagStore::open(temp / "data/explorer/tags.json");
    EXPECT_EQ(store.tags_of((start / "inner" / "found-hit.txt").string()).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"trip"});
    EXPECT_EQ(store.tags_of((start / "note.txt").string()).value_or(std::vector<std::string>{}),
              std::vector<std::string>{})
        << "the listing's selected row keeps no tag";
}

// Open on a folder hit enters that folder, not the listing's first row.
TEST_F(InfoPanelOnX11, ThePanelsOpenEntersTheSelectedFolderHit) {
    std::filesystem::create_directories(start / "inner" / "deep-hit");
    std::ofstream(start / "inner" / "deep-hit" / "inside.txt") << "x";
    RunningChild program = launch({start.string()});
    const std::string id = focused(program);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(find_node(row("inner"))) << output();
    select_hit(id, "deep-hit", "deep-hit");
    click_settled_node(id, id_is("inspector-open"));
    EXPECT_TRUE(find_node(row("inside.txt"))) << "the hit's folder is open\n" << output();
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

    click_node(id, id_is("inspector-close"));
    EXPECT_TRUE(gone("inspector")) << "the close button hides the panel";
    screenshot(*window, "info-panel-closed.png");
    click_node(id, id_is("cmd:info"));
    EXPECT_TRUE(find_node(id_is("inspector"))) << "the Info button shows it again";
}

} // namespace
} // namespace vorna::ui
