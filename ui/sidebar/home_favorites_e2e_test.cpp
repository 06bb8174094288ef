// The home folder in the real program on a private X server: its row stands
// under Locations whether or not the favourites hold it, so none of its menus
// offers to add it to the favourites or remove it, and the Favorites header's
// "+" is off while it is shown; a folder the Favorites section lists keeps
// its entry, and removing it there takes its row away.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class HomeFavoritesOnX11 : public ExplorerOnX11 {
protected:
    fs::path home = temp / "home";
    fs::path favorites_file = temp / "data" / "explorer" / "favorites.json";

    std::string ids() const {
        std::string text;
        for (const DumpNode& n : latest_nodes()) text += " [" + n.element_id + "|" + n.role + "|" + n.label + "]";
        return text;
    }

    static bool favorites_entry(const DumpNode& n) {
        return n.role == "menuitem" && (n.label == "Add to Favorites" || n.label == "Remove from Favorites");
    }
    // Clicks the node with the button and waits for the menu, whose last entry is `last`.
    std::vector<DumpNode> menu_of(const std::string& window, const std::function<bool(const DumpNode&)>& target,
                                  const std::string& last, const std::string& button = "3") {
        EXPECT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.role == "menuitem"; }); }))
            << "a menu stays open";
        const std::optional<DumpNode> node = find_node(target);
        EXPECT_TRUE(node) << output() << ids();
        if (!node || !press_at(window, *node, button)) return {};
        EXPECT_TRUE(find_node([&](const DumpNode& n) { return n.role == "menuitem" && n.label == last; })) << output();
        std::vector<DumpNode> items;
        for (const DumpNode& n : latest_nodes()) {
            if (n.role == "menuitem") items.push_back(n);
        }
        return items;
    }
};

TEST_F(HomeFavoritesOnX11, TheHomeFolderOffersNoFavoritesEntryThatWouldChangeNothingShown) {
    fs::create_directories(home / "Documents");
    fs::create_directories(favorites_file.parent_path());
    std::ofstream(favorites_file) << "{\"folders\": [\"" << home.string() << "\", \"" << (home / "Documents").string()
                                  << "\"]}";
    const std::string stored = read_text(favorites_file);
    RunningChild program = launch({home.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // The Home row under Locations, though favorites.json holds the home.
    const std::string home_row = "branch:loc:" + home.string();
    std::vector<DumpNode> items = menu_of(window, [&](const DumpNode& n) { return n.element_id == home_row; }, "Copy Path");
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(std::ranges::none_of(items, favorites_entry)) << "the Home row's menu";
    ASSERT_TRUE(xdotool({"key", "Escape"}));

    // The home folder's own menu (the command bar's More menu is its empty area's).
    items = menu_of(window, [](const DumpNode& n) { return n.element_id == "cmd:more"; }, "Save Current Workspace…", "1");
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(std::ranges::none_of(items, favorites_entry)) << "the home folder's menu";
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    const std::optional<DumpNode> add = find_node([](const DumpNode& n) { return n.element_id == "favorite-add"; });
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->has_state("disabled")) << "the Favorites header's + while the home is shown";
    EXPECT_EQ(read_text(favorites_file), stored);

    // A folder the Favorites section lists keeps its entry, which takes its row away.
    const std::string documents_row = "branch:fav:" + (home / "Documents").string();
    items = menu_of(window, [&](const DumpNode& n) { return n.element_id == documents_row; }, "Copy Path");
    ASSERT_TRUE(std::ranges::any_of(items, [](const DumpNode& n) { return n.label == "Remove from Favorites"; }));
    click_menu_item(window, "Remove from Favorites");
    EXPECT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [&](const DumpNode& n) { return n.element_id == documents_row; });
    })) << output();
    EXPECT_EQ(read_text(favorites_file).find((home / "Documents").string()), std::string::npos) << read_text(favorites_file);
}

} // namespace
} // namespace vorna::ui
