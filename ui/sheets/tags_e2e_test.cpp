// The Tags sheet of the real program on a private X server: two files
// selected with the pointer, the sheet opened from their context menu, one
// tag typed and one picked from the used names; both files carry both.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/stores/tag_store.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
using Strings = std::vector<std::string>;

class TagsOnX11 : public ExplorerOnX11 {};

TEST_F(TagsOnX11, ATypedAndAPickedTagGoToBothSelectedFiles) {
    std::ofstream(start / "a.txt") << "a";
    std::ofstream(start / "b.txt") << "b";
    std::filesystem::create_directories(temp / "data/explorer");
    std::ofstream(temp / "data/explorer/tags-used.txt") << "Sea\n";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    const auto row_named = [](const std::string& name) {
        return [name](const DumpNode& n) { return n.role == "row" && n.label == name; };
    };
    const auto selected = [](const std::string& name) {
        return [name](const DumpNode& n) { return n.role == "row" && n.label == name && n.has_state("selected"); };
    };

    click_node(window_id, row_named("a.txt"));
    ASSERT_TRUE(find_node(selected("a.txt"))) << output();
    ASSERT_TRUE(xdotool({"keydown", "Control_L"}));
    click_node(window_id, row_named("b.txt"));
    ASSERT_TRUE(xdotool({"keyup", "Control_L"}));
    ASSERT_TRUE(find_node(selected("b.txt")) && find_node(selected("a.txt"))) << output();

    const auto b_row = find_node(row_named("b.txt"));
    ASSERT_TRUE(b_row);
    ASSERT_TRUE(press_at(window_id, *b_row, "3"));
    click_menu_item(window_id, "Add Tags…");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "tags-done"; })) << output();

    click_node(window_id, [](const DumpNode& n) { return n.element_id == "tags-input"; });
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "trip"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "tag-remove:0" && n.label == "Remove tag: trip"; }))
        << "the typed tag is on both items";

    const auto picked = find_node([](const DumpNode& n) { return n.element_id == "tag-suggest-add:0"; });
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->label, "Add tag: Sea") << "the typed tag is no longer offered";
    ASSERT_TRUE(press_at(window_id, *picked, "1"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "tag-remove:1"; })) << output();
    screenshot(*window, "tags-two-files.png");
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "tags-done"; });
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "tags-done"; });
    })) << "Done closes the sheet";

    const std::string tags_json = read_text(temp / "data/explorer/tags.json");
    const core::TagStore store = core::TagStore::open(temp / "data/explorer/tags.json");
    for (const char* name : {"a.txt", "b.txt"}) {
        Strings tags = store.tags_of((start / name).string()).value_or(Strings{});
        std::ranges::sort(tags);
        EXPECT_EQ(tags, (Strings{"Sea", "trip"})) << name << "\n" << tags_json;
    }
    screenshot(*window, "tags-two-files-done.png");
}

} // namespace
} // namespace vorna::ui
