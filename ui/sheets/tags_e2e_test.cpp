// The Tags sheet of the real program on a private X server: two files
// selected with the pointer, the sheet opened from their context menu, one
// tag typed and one picked from the used names; both files carry both. And
// tags and folder colours follow their items through a rename, a copy and a
// move made with the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/store/json_store.h"
#include "core/stores/folder_colors.h"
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

    click_node(window_id, row_named("a.txt"));
    ASSERT_TRUE(find_node(selected_row_named("a.txt"))) << output();
    ASSERT_TRUE(xdotool({"keydown", "Control_L"}));
    click_node(window_id, row_named("b.txt"));
    ASSERT_TRUE(xdotool({"keyup", "Control_L"}));
    ASSERT_TRUE(find_node(selected_row_named("b.txt")) && find_node(selected_row_named("a.txt"))) << output();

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

TEST_F(TagsOnX11, TagsAndFolderColoursFollowARenameACopyAndAMove) {
    namespace fs = std::filesystem;
    std::ofstream(start / "a.txt") << "a";
    fs::create_directories(start / "box" / "deep");
    const fs::path tags_file = temp / "data/explorer/tags.json";
    const fs::path colours_file = temp / "data/explorer/folder-colors.json";
    {
        core::TagStore store = core::TagStore::open(tags_file);
        ASSERT_TRUE(store.set_tags((start / "a.txt").string(), Strings{"Red", "trip"}));
        ASSERT_TRUE(store.set_tags((start / "box" / "deep").string(), Strings{"inside"}));
        core::FolderColors colours;
        colours.set_label((start / "box").string(), core::FolderColor::green);
        ASSERT_TRUE(core::write_folder_colors(colours_file, colours));
    }
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    const auto type = [&](const std::string& text) { return xdotool({"type", "--delay", "40", text}); };
    const auto no_sheet = [&] {
        return eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
        });
    };
    const auto tags_on_disk = [&](const fs::path& item) {
        auto index = core::load_json_file<core::TagIndex>(tags_file);
        if (!index || !*index) return Strings{};
        return (**index).tags_of(item.string()).value_or(Strings{});
    };

    click_node(std::to_string(*window), row_named("a.txt"));
    ASSERT_TRUE(find_node(selected_row_named("a.txt"))) << output();
    ASSERT_TRUE(key("F2"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    ASSERT_TRUE(type("b")); // the field holds the name with its stem selected
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(eventually([&] { return tags_on_disk(start / "b.txt") == Strings{"Red", "trip"}; }))
        << read_text(tags_file) << output();
    EXPECT_EQ(tags_on_disk(start / "a.txt"), Strings{}) << "the old name keeps nothing";

    // Copied into "box": the copy gets the same tags, the original keeps its own.
    ASSERT_TRUE(no_sheet());
    ASSERT_TRUE(find_node(selected_row_named("b.txt"))) << output();
    ASSERT_TRUE(key("ctrl+c"));
    ASSERT_TRUE(type("bo"));
    ASSERT_TRUE(find_node(selected_row_named("box"))) << output();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(find_node(row_named("deep"))) << output();
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(eventually([&] { return tags_on_disk(start / "box" / "b.txt") == Strings{"Red", "trip"}; }))
        << read_text(tags_file) << output();
    EXPECT_EQ(tags_on_disk(start / "b.txt"), (Strings{"Red", "trip"}));

    // The coloured folder, cut and pasted into "inner": its colour and the
    // tags of what it holds go with it.
    ASSERT_TRUE(key("alt+Up"));
    ASSERT_TRUE(find_node(row_named("inner"))) << output();
    ASSERT_TRUE(type("bo"));
    ASSERT_TRUE(find_node(selected_row_named("box"))) << output();
    ASSERT_TRUE(key("ctrl+x"));
    ASSERT_TRUE(type("in"));
    ASSERT_TRUE(find_node(selected_row_named("inner"))) << output();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), row_named("note.txt")); })) << output();
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(eventually([&] { return tags_on_disk(start / "inner" / "box" / "deep") == Strings{"inside"}; }))
        << read_text(tags_file) << output();
    EXPECT_TRUE(fs::is_directory(start / "inner" / "box"));
    EXPECT_EQ(tags_on_disk(start / "inner" / "box" / "b.txt"), (Strings{"Red", "trip"}));
    ASSERT_TRUE(eventually([&] {
        return core::load_folder_colors(colours_file).color_of((start / "inner" / "box").string()) ==
               core::FolderColor::green;
    })) << read_text(colours_file);
    EXPECT_EQ(core::load_folder_colors(colours_file).color_of((start / "box").string()), std::nullopt);

    // Undo puts the folder back, and its labels go back with it.
    ASSERT_TRUE(key("ctrl+z"));
    ASSERT_TRUE(eventually([&] { return tags_on_disk(start / "box" / "deep") == Strings{"inside"}; }))
        << read_text(tags_file) << output();
    EXPECT_TRUE(fs::is_directory(start / "box") && !fs::exists(start / "inner" / "box"));
    EXPECT_TRUE(eventually([&] {
        return core::load_folder_colors(colours_file).color_of((start / "box").string()) == core::FolderColor::green;
    })) << read_text(colours_file);
}

} // namespace
} // namespace vorna::ui
