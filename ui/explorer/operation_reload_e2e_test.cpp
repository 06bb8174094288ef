// The real program on a private X server: what one window does to a folder
// shows at once in another window showing the same folder, without F5: also
// when the window that queued a copy has closed before the copy ends, and
// when it undoes what it did.
#include <gtest/gtest.h>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"
#include "testing/gated_fuse.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class OperationReloadOnX11 : public ExplorerOnX11 {
protected:
    // Whether the oldest (or newest) window's dump comes to show a row of that
    // name, or to show none.
    bool window_lists(bool newest, const std::string& name, bool listed = true) {
        return eventually([&] {
            return std::ranges::any_of(newest_window_nodes(newest), row_named(name)) == listed;
        });
    }
    bool type(const std::string& text) { return xdotool({"type", "--delay", "40", text}); }
};

TEST_F(OperationReloadOnX11, AFolderMadeInOneWindowIsListedInTheOther) {
    std::ofstream(start / "a.txt") << "a";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> first = window_of(program.pid());
    ASSERT_TRUE(first) << output();
    const std::string first_id = std::to_string(*first);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first_id}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "a.txt"; })) << output();

    // A second window on the same folder makes a folder there.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+n"}));
    std::optional<std::string> second;
    ASSERT_TRUE(eventually([&] { return (second = another_window(program.pid(), first_id)).has_value(); })) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", *second}));
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) { return n.role == "row" && n.label == "a.txt"; }))
        << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+shift+n"}));
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Reports"}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
    ASSERT_TRUE(eventually([&] { return fs::is_directory(start / "Reports"); })) << output();

    // The first window, untouched, lists it.
    const auto first_lists = [&](const std::string& name) {
        return eventually([&] {
            return std::ranges::any_of(newest_window_nodes(false),
                                       [&](const DumpNode& n) { return n.role == "row" && n.label == name; });
        });
    };
    EXPECT_TRUE(first_lists("Reports")) << output();
    EXPECT_TRUE(first_lists("a.txt"));
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), std::stoul(*second)));
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *first));
}

// The copy's source holds its reads part-way until the window that queued it
// is gone; the copy then ends with no window of its own to tell.
TEST_F(OperationReloadOnX11, ACopyWhoseWindowHasClosedIsListedInTheOtherWindowWhenItEnds) {
    constexpr std::uint64_t size = 24 << 20;
    vorna::testing::GatedFuse remote(start / "remote", "big.bin", size, 12 << 20);
    ASSERT_TRUE(remote.mounted()) << remote.failure();
    const fs::path dest = start / "dest";
    fs::create_directories(dest);
    RunningChild program = launch({(start / "remote").string()});
    const std::optional<std::uint32_t> first = window_of(program.pid());
    ASSERT_TRUE(first) << output();
    const std::string first_id = std::to_string(*first);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first_id}));
    ASSERT_TRUE(window_lists(false, "big.bin")) << output();

    // The first window copies big.bin into dest.
    ASSERT_TRUE(type("big") && find_node(selected_row_named("big.bin"))) << output();
    ASSERT_TRUE(key("ctrl+c"));
    ASSERT_TRUE(key("alt+Up"));
    ASSERT_TRUE(window_lists(false, "dest")) << output();
    ASSERT_TRUE(type("dest") && find_node(selected_row_named("dest"))) << output();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: dest"; })) << output();
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(remote.wait_for_held_read()) << output();

    // A second window shows dest; the first closes while the copy is held.
    ASSERT_TRUE(key("ctrl+n"));
    std::optional<std::string> second;
    ASSERT_TRUE(eventually([&] { return (second = another_window(program.pid(), first_id)).has_value(); })) << output();
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) { return n.label == "Edit folder path: dest"; })) << output();
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *first));
    ASSERT_TRUE(eventually([&] { return another_window(program.pid(), *second) == std::nullopt; })) << output();

    remote.open_gate();
    ASSERT_TRUE(eventually([&] { return fs::exists(dest / "big.bin") && fs::file_size(dest / "big.bin") == size; }))
        << output();
    EXPECT_TRUE(window_lists(true, "big.bin")) << "the second window lists the finished copy\n" << output();
    screenshot(static_cast<std::uint32_t>(std::stoul(*second)), "copy-of-a-closed-window.png");
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), std::stoul(*second)));
}

TEST_F(OperationReloadOnX11, UndoInOneWindowIsListedInTheOther) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> first = window_of(program.pid());
    ASSERT_TRUE(first) << output();
    const std::string first_id = std::to_string(*first);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first_id}));
    ASSERT_TRUE(window_lists(false, "note.txt")) << output();
    ASSERT_TRUE(key("ctrl+n"));
    std::optional<std::string> second;
    ASSERT_TRUE(eventually([&] { return (second = another_window(program.pid(), first_id)).has_value(); })) << output();
    ASSERT_TRUE(window_lists(true, "note.txt")) << output();

    // The first window makes a folder, which the second lists; then undoes it.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first_id}));
    ASSERT_TRUE(key("ctrl+shift+n"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    ASSERT_TRUE(type("Reports") && key("Return"));
    ASSERT_TRUE(eventually([&] { return fs::is_directory(start / "Reports"); })) << output();
    ASSERT_TRUE(window_lists(true, "Reports")) << output();
    ASSERT_TRUE(window_lists(false, "Reports")) << output();
    ASSERT_TRUE(key("ctrl+z"));
    ASSERT_TRUE(eventually([&] { return !fs::exists(start / "Reports"); })) << output();

    EXPECT_TRUE(window_lists(true, "Reports", false)) << "the second window drops the undone folder\n" << output();
    EXPECT_TRUE(window_lists(true, "note.txt"));
    screenshot(static_cast<std::uint32_t>(std::stoul(*second)), "undo-in-the-other-window.png");
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), std::stoul(*second)));
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *first));
}

} // namespace
} // namespace vorna::ui
