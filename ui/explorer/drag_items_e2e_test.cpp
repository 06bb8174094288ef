// The real program on a private X server, dragged with the pointer: a row
// dropped on a folder row moves the file, and the window left alone then
// draws nothing; files dropped in by another program are copied, and a row
// dragged out onto another program's window hands it the file's URL.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/percent_encoding.h"
#include "test_support/window_drawing.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"
#include "testing/xdnd_peers.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class DragOnX11 : public ExplorerOnX11 {
protected:
    static std::string listing(const std::filesystem::path& folder) {
        std::string names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) names += entry.path().string() + "\n";
        return names;
    }
    static auto is_row(const std::string& label) {
        return [label](const DumpNode& n) { return n.role == "row" && n.label == label; };
    }
    std::optional<DumpNode> row(const std::string& label) { return wait_for_dump_node(temp / "dumps", is_row(label)); }
    // A point on the row's name: a details row may be wider than its pane.
    static std::pair<std::string, std::string> centre(const DumpNode& node) {
        return {std::to_string(static_cast<int>(node.x + 40)), std::to_string(static_cast<int>(node.y + node.height / 2))};
    }
    // Presses on `from` and moves in small steps, as a hand would, to (x, y)
    // of the window (or of the screen when `window` is empty).
    bool press_and_move(const std::string& window, const DumpNode& from, int x, int y, const std::string& to_window) {
        auto [fx, fy] = centre(from);
        if (!xdotool({"mousemove", "--window", window, fx, fy}) || !xdotool({"mousedown", "1"})) return false;
        const int sx = std::stoi(fx), sy = std::stoi(fy);
        for (int step = 1; step <= 6; ++step) {
            const int px = sx + (x - sx) * step / 6, py = sy + (y - sy) * step / 6;
            std::vector<std::string> move{"mousemove"};
            if (!to_window.empty()) move.insert(move.end(), {"--window", to_window});
            move.insert(move.end(), {std::to_string(px), std::to_string(py)});
            if (!xdotool(move)) return false;
            std::this_thread::sleep_for(60ms);
        }
        return true;
    }
    // Has `source`, another client, drop its list on the row "inner" of the
    // placed window, once the row took the drag and the list was handed over.
    void drop_on_inner(std::uint32_t window, vorna::testing::XdndTestSource& source) {
        const auto inner = row("inner");
        ASSERT_TRUE(inner) << output();
        source.enter(window);
        auto [x, y] = centre(*inner); // the window sits at the screen's origin
        source.position(window, std::stoi(x), std::stoi(y));
        ASSERT_TRUE(eventually([&] {
            source.pump();
            return !source.statuses.empty() && source.data_requests > 0;
        })) << output();
        ASSERT_EQ(source.statuses.back().first, 1u) << "the folder row takes the files";
        source.drop(window);
    }
    // Puts the window at the screen's top left with a known size, and waits
    // for a dump laid out at that size, so that rows are read from it.
    void place(const std::string& window) {
        ASSERT_TRUE(xdotool({"windowmove", window, "0", "0"}));
        ASSERT_TRUE(xdotool({"windowsize", window, "1000", "700"}));
        ASSERT_TRUE(find_node([](const DumpNode& n) {
            return n.element_id == "explorer" && n.width == 1000 && n.height == 700;
        })) << output();
    }
};

TEST_F(DragOnX11, ARowDroppedOnAFolderRowMovesTheFileAndTheIdleWindowThenDrawsNothing) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    place(id);
    const auto note = row("note.txt");
    const auto inner = row("inner");
    ASSERT_TRUE(note && inner) << output();

    auto [ix, iy] = centre(*inner);
    ASSERT_TRUE(press_and_move(id, *note, std::stoi(ix), std::stoi(iy), id));
    std::this_thread::sleep_for(200ms);
    screenshot(*window, "drag-row-over-folder.png");
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(start / "inner" / "note.txt"); })) << output();
    EXPECT_FALSE(std::filesystem::exists(start / "note.txt")) << "same device: moved, not copied";
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), is_row("note.txt")); }))
        << "the listing drops the moved file: " << output();

    // Idle: the search field focused and the pointer outside the window, so
    // that nothing hovered or typed asks for a frame.
    const auto search = find_node([](const DumpNode& n) { return n.element_id == "search:input"; });
    ASSERT_TRUE(search) << output();
    ASSERT_TRUE(press_at(id, *search, "1"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:input" && n.has_state("focused"); }));
    ASSERT_TRUE(xdotool({"mousemove", "1400", "900"}));
    auto drawing = vorna::testing::WindowDrawing::watch(server->display(), *window);
    ASSERT_TRUE(drawing) << drawing.error();
    ASSERT_TRUE(drawing->quiet_for(500ms)) << "the window never stops drawing";
    EXPECT_EQ(drawing->count_over(3s), 0u) << "an idle window draws no frames";
    screenshot(*window, "idle-after-drop.png");
    // The watch sees the program's frames: a row under the pointer is drawn hovered.
    auto [hx, hy] = centre(*inner);
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, hx, hy}));
    EXPECT_TRUE(drawing->next()) << "hovering a row draws it";
}

// A drag from one row of a selection carries the whole selection as it
// stands when the pointer starts moving: two rows selected, both moved.
TEST_F(DragOnX11, TwoSelectedRowsDraggedOntoAFolderRowAreBothMovedThere) {
    std::ofstream(start / "plan.txt") << "plan";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    place(id);
    const auto note = row("note.txt");
    const auto plan = row("plan.txt");
    ASSERT_TRUE(note && plan) << output();
    auto [nx, ny] = centre(*note);
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, nx, ny}) && xdotool({"click", "1"}));
    ASSERT_TRUE(find_node(selected_row_named("note.txt"))) << output();
    auto [px, py] = centre(*plan);
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, px, py}) && xdotool({"keydown", "ctrl"}) &&
                xdotool({"click", "1"}) && xdotool({"keyup", "ctrl"}));
    ASSERT_TRUE(find_node(selected_row_named("plan.txt"))) << output();
    ASSERT_TRUE(find_node(selected_row_named("note.txt"))) << "Control adds to the selection: " << output();

    const auto inner = row("inner");
    ASSERT_TRUE(inner) << output();
    auto [ix, iy] = centre(*inner);
    ASSERT_TRUE(press_and_move(id, *note, std::stoi(ix), std::stoi(iy), id));
    std::this_thread::sleep_for(200ms);
    screenshot(*window, "drag-two-rows-over-folder.png");
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(eventually([&] {
        return std::filesystem::exists(start / "inner" / "note.txt") && std::filesystem::exists(start / "inner" / "plan.txt");
    })) << listing(start) << output();
    EXPECT_FALSE(std::filesystem::exists(start / "note.txt"));
    EXPECT_FALSE(std::filesystem::exists(start / "plan.txt"));
}

TEST_F(DragOnX11, FilesDroppedInByAnotherProgramAreCopiedOntoTheRowUnderTheirPosition) {
    const std::filesystem::path outside = temp / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "a.txt") << "a";
    std::ofstream(outside / "b\xff.txt") << "b";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    place(std::to_string(*window));

    const std::string base = "file://" + outside.string();
    vorna::testing::XdndTestSource source(server->display(), base + "/a.txt\r\n" + base + "/b%FF.txt\r\n");
    ASSERT_NO_FATAL_FAILURE(drop_on_inner(*window, source));
    EXPECT_TRUE(eventually([&] {
        source.pump();
        return std::filesystem::exists(start / "inner" / "a.txt");
    })) << output() << listing(start);
    EXPECT_TRUE(std::filesystem::exists(outside / "a.txt") && std::filesystem::exists(outside / "b\xff.txt"))
        << "files from another program are copied";
    EXPECT_FALSE(std::filesystem::exists(start / "inner" / "b\xff.txt"))
        << "a name that is not UTF-8 reaches the program as U+FFFD, so nothing by that name exists to copy";
    EXPECT_FALSE(std::filesystem::exists(start / "a.txt")) << "the row inside the pane took the drop, not the pane";
}

// Five hundred files with long names make a list of some 120 KiB, much more
// than one read of the drop's data brings: every file is copied, none is left
// out and no cut line names something else.
TEST_F(DragOnX11, FiveHundredFilesWithLongNamesDroppedInByAnotherProgramAreAllCopied) {
    const std::filesystem::path outside = temp / "outside";
    std::filesystem::create_directories(outside);
    std::vector<std::string> names;
    std::string list;
    for (int i = 0; i < 500; ++i) {
        std::string name = std::to_string(i) + " a long name given to one of many files dropped at once ";
        name += name + "\xEA\xB8\xB4 \xEC\x9D\xB4\xEB\xA6\x84.txt"; // "긴 이름"
        std::ofstream(outside / name) << i;
        list += "file://" + base::percent_encode((outside / name).string(), "-._~/") + "\r\n";
        names.push_back(std::move(name));
    }
    ASSERT_GT(list.size(), 100'000u);
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    place(std::to_string(*window));

    vorna::testing::XdndTestSource source(server->display(), list);
    ASSERT_NO_FATAL_FAILURE(drop_on_inner(*window, source));
    const auto copied = [&] {
        return std::ranges::count_if(names, [&](const std::string& name) { return std::filesystem::exists(start / "inner" / name); });
    };
    ASSERT_TRUE(vorna::testing::eventually_reaches(
        [&] {
            source.pump();
            return copied();
        },
        500))
        << copied() << " of 500 copied\n" << output();
    // Once the last file is in place the copy still takes its work folder away.
    const auto items = [&] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(start / "inner")) ++count;
        return count;
    };
    EXPECT_TRUE(eventually([&] { return items() == 500u; }))
        << items() << " items: nothing but the dropped files: " << listing(start / "inner");
}

TEST_F(DragOnX11, ARowDraggedOutOntoAnotherProgramHandsItTheFileUrl) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    place(id);
    const auto note = row("note.txt");
    ASSERT_TRUE(note) << output();

    vorna::testing::XdndTestTarget target(server->display(), 1100, 100, 300, 300);
    std::atomic<bool> stop = false;
    std::string received;
    int enters = 0;
    std::thread pump([&] {
        while (!stop) {
            target.pump();
            std::this_thread::sleep_for(5ms);
        }
        received = target.uri_list;
        enters = target.enters;
    });
    ASSERT_TRUE(press_and_move(id, *note, 1200, 200, ""));
    ASSERT_TRUE(xdotool({"mousemove", "1210", "210"}));
    // Released once the other program has said it takes the drop: its answer is then ahead of the release in the
    // program's queue, as when a person lets go over a window that shows it would take the file.
    EXPECT_TRUE(eventually([&] { return target.accepts > 0; })) << output();
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(eventually([&] { return output().find("세션 끝: Dropped { copied: true }") != std::string::npos; }))
        << output();
    stop = true;
    pump.join();
    EXPECT_EQ(received, "file://" + (start / "note.txt").string() + "\r\n");
    EXPECT_EQ(enters, 1) << "one drag-out session per gesture";
    EXPECT_TRUE(std::filesystem::exists(start / "note.txt")) << "the other program copies; the file stays";
}

} // namespace
} // namespace vorna::ui
