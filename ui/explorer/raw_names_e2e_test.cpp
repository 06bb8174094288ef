// Names that are not UTF-8 are shown lossily but used as their bytes: a file
// named so is copied and pasted, renamed and sent to the Trash from the real
// window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class RawNamesOnX11 : public ExplorerOnX11 {};

TEST_F(RawNamesOnX11, AFileWhoseNameIsNotUtf8IsCopiedRenamedAndTrashed) {
    const std::string raw = "caf\xE9.txt";
    std::ofstream(start / raw) << "bytes";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    const std::string shown = "caf\xEF\xBF\xBD.txt"; // U+FFFD where the byte was
    ASSERT_TRUE(find_node(row_named(shown))) << output();

    click_node(window_id, row_named(shown));
    ASSERT_TRUE(find_node(selected_row_named(shown))) << output();
    ASSERT_TRUE(key("ctrl+c"));
    click_node(window_id, row_named("inner"));
    ASSERT_TRUE(find_node(selected_row_named("inner"))) << output();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), row_named("note.txt")); })) << output();
    ASSERT_TRUE(key("ctrl+v"));
    EXPECT_TRUE(eventually([&] { return fs::exists(start / "inner" / raw); })) << "pasted under its own bytes" << output();

    // The copy, renamed in place.
    ASSERT_TRUE(find_node(row_named(shown))) << output();
    click_node(window_id, row_named(shown));
    ASSERT_TRUE(find_node(selected_row_named(shown))) << output();
    ASSERT_TRUE(key("F2"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "plain"}));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(eventually([&] { return fs::exists(start / "inner" / "plain.txt") && !fs::exists(start / "inner" / raw); }))
        << output();

    // The original, sent to the Trash.
    ASSERT_TRUE(key("alt+Up"));
    ASSERT_TRUE(find_node(row_named("note.txt"))) << output();
    click_settled_node(window_id, row_named(shown));
    ASSERT_TRUE(find_node(selected_row_named(shown))) << output();
    ASSERT_TRUE(key("Delete"));
    EXPECT_TRUE(eventually([&] { return !fs::exists(start / raw); })) << output();
    EXPECT_TRUE(eventually([&] {
        return fs::exists(temp / "home/.local/share/Trash/files" / raw);
    })) << "in the Trash under its own bytes";
}

} // namespace
} // namespace vorna::ui
