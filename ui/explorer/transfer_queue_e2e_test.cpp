// The real program on a private X server: a file dropped onto a folder that
// holds its name waits in the one transfer queue of the process, and a
// second window's Transfer Queue sheet answers it; a move pasted while the
// queue is paused waits there, one of its rows is cancelled and the rest
// finish once the queue goes on; a trashed file is restored from the Trash; a
// copy held part-way pauses at its next safe point and is cancelled there.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"
#include "testing/gated_fuse.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class TransferQueueOnX11 : public ExplorerOnX11 {
  protected:
    bool click_at(const std::string& window, const DumpNode& node) {
        return xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(node.x + node.width / 2)),
                        std::to_string(static_cast<int>(node.y + node.height / 2))}) &&
               xdotool({"click", "1"});
    }
};

TEST_F(TransferQueueOnX11, AConflictOfOneWindowIsAnsweredInTheOtherWindowsQueueSheet) {
    std::ofstream(start / "inner" / "note.txt") << "already here";
    fs::create_directories(temp / "data" / "explorer");
    std::ofstream(temp / "data" / "explorer" / "shelf.json")
        << R"({"files": [")" << (start / "note.txt").string() << R"("]})";
    RunningChild program = launch({(start / "inner").string()});
    const std::optional<std::uint32_t> first = window_of(program.pid());
    ASSERT_TRUE(first) << output();
    const std::string first_id = std::to_string(*first);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first_id}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "note.txt"; })) << output();

    // The shelf moves its file into the folder shown, where the name is taken.
    ASSERT_TRUE(xdotool({"mousemove", "--window", first_id, "600", "450"}) && xdotool({"click", "3"}));
    const auto shelf_item =
        find_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "File Shelf"; });
    ASSERT_TRUE(shelf_item) << output();
    ASSERT_TRUE(click_at(first_id, *shelf_item));
    const auto shelf_row = find_node([](const DumpNode& n) { return n.element_id == "shelf-row:0"; });
    ASSERT_TRUE(shelf_row) << output();
    ASSERT_TRUE(click_at(first_id, *shelf_row));
    // Move is on once the row's check has been drawn. One click only: a second
    // one while the sheet is still drawn would queue a second move of the file.
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "shelf-row:0" && std::ranges::find(n.states, std::string("checked")) != n.states.end();
    })) << output();
    const auto move = find_node([](const DumpNode& n) { return n.element_id == "shelf-move"; });
    ASSERT_TRUE(move) << output();
    ASSERT_TRUE(click_at(first_id, *move));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "shelf-move"; });
    })) << "the sheet closes when the move is queued\n" << output();

    // The move waits for an answer; a second window of the process shows it.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+n"}));
    std::optional<std::string> second;
    ASSERT_TRUE(eventually([&] { return (second = another_window(program.pid(), first_id)).has_value(); })) << output();
    const auto status = newest_window_node([](const DumpNode& n) { return n.element_id == "status:transfer"; });
    ASSERT_TRUE(status) << output();
    ASSERT_TRUE(click_at(*second, *status));
    const auto keep = newest_window_node([](const DumpNode& n) { return n.element_id.starts_with("transfer-keep-"); });
    ASSERT_TRUE(keep) << output();
    const auto row = newest_window_node([](const DumpNode& n) { return n.element_id.starts_with("transfer-row-"); });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label, "Move 'note.txt'");
    EXPECT_TRUE(newest_window_node([](const DumpNode& n) {
        return n.element_id == "transfer-status" && n.label == "Needs Review";
    })) << output();
    EXPECT_TRUE(fs::exists(start / "note.txt")) << "nothing moved before the answer";
    screenshot(static_cast<std::uint32_t>(std::stoul(*second)), "transfer-queue.png");

    ASSERT_TRUE(click_at(*second, *keep));
    EXPECT_TRUE(eventually([&] { return fs::exists(start / "inner" / "note (2).txt"); })) << output();
    EXPECT_EQ(read_text(start / "inner" / "note.txt"), "already here");
    EXPECT_FALSE(fs::exists(start / "note.txt"));
    EXPECT_TRUE(newest_window_node([](const DumpNode& n) {
        return n.element_id == "transfer-status" && n.label == "Idle";
    })) << "the sheet follows the worker";
    EXPECT_TRUE(eventually([&] {
        return std::ranges::any_of(newest_window_nodes(false),
                                   [](const DumpNode& n) { return n.role == "row" && n.label == "note (2).txt"; });
    })) << "the window that asked for the move lists the moved file";
}

// The queue is paused before anything is queued, so the rows wait however fast
// the worker would be; each step then waits for the row's state or the disk.
TEST_F(TransferQueueOnX11, APausedMoveLosesItsCancelledRowAndATrashedFileIsRestored) {
    const fs::path src = start / "src", dest = start / "dest";
    const fs::path trash = temp / "home" / ".local" / "share" / "Trash";
    fs::create_directories(dest);
    fs::create_directories(src);
    for (const char* name : {"one", "two", "three"}) std::ofstream(src / (std::string(name) + ".txt")) << name;
    RunningChild program = launch({src.string()}, {"XDG_DATA_HOME=" + (temp / "home" / ".local" / "share").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    const auto shows = [&](const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::any_of(latest_nodes(), match); });
    };
    const auto shows_id = [&](const std::string& element, const std::string& label) {
        return shows([&](const DumpNode& n) { return n.element_id == element && n.label == label; });
    };
    const auto gone = [&](const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::none_of(latest_nodes(), match); });
    };
    const auto no_sheet = [&] { return gone([](const DumpNode& n) { return n.element_id == "dialog-scrim"; }); };
    const auto row_of = [](const std::string& name) {
        return [name](const DumpNode& n) { return n.role == "row" && n.label == name; };
    };
    // Type-to-select: the listing selects the row whose name starts with what is typed.
    const auto select = [&](const std::string& typed, const std::string& name) {
        return xdotool({"type", "--delay", "40", typed}) &&
               shows([&](const DumpNode& n) { return row_of(name)(n) && n.has_state("selected"); });
    };
    ASSERT_TRUE(shows(row_of("one.txt"))) << output();

    // Pause the empty queue from its sheet.
    click_node(id, [](const DumpNode& n) { return n.element_id == "status:transfer"; });
    click_node(id, [](const DumpNode& n) { return n.element_id == "transfer-pause" && n.label == "Pause Queue"; });
    ASSERT_TRUE(shows_id("transfer-status", "Paused")) << output();
    ASSERT_TRUE(shows_id("transfer-pause", "Resume"));
    click_node(id, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    ASSERT_TRUE(no_sheet());

    // Cut the three files and paste them into dest.
    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(shows([](const DumpNode& n) { return n.label == "two.txt" && n.has_state("selected"); }));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::count_if(latest_nodes(), [](const DumpNode& n) {
                   return n.role == "row" && n.has_state("selected");
               }) == 3;
    }));
    ASSERT_TRUE(key("ctrl+x"));
    ASSERT_TRUE(key("alt+Up"));
    ASSERT_TRUE(shows(row_of("dest"))) << output();
    ASSERT_TRUE(select("dest", "dest")) << output();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(shows([](const DumpNode& n) { return n.label == "Edit folder path: dest"; })) << output();
    ASSERT_TRUE(key("ctrl+v"));

    // The sheet lists the three moves, waiting; two.txt's is cancelled there.
    click_node(id, [](const DumpNode& n) { return n.element_id == "status:transfer"; });
    const auto transfer_row = [&](const std::string& name) {
        return find_node([&](const DumpNode& n) {
            return n.element_id.starts_with("transfer-row-") && n.label == "Move '" + name + "'";
        });
    };
    const auto row_state = [&](const std::string& name, const std::string& state) {
        return shows([&](const DumpNode& n) {
            return n.element_id.starts_with("transfer-row-") && n.label == "Move '" + name + "'" && n.value == state;
        });
    };
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) EXPECT_TRUE(row_state(name, "Waiting")) << name;
    const std::optional<DumpNode> two = transfer_row("two.txt");
    ASSERT_TRUE(two) << output();
    const std::string cancel = "transfer-cancel-" + two->element_id.substr(std::string("transfer-row-").size());
    click_node(id, [&](const DumpNode& n) { return n.element_id == cancel; });
    ASSERT_TRUE(row_state("two.txt", "Cancelled")) << output();
    EXPECT_TRUE(row_state("one.txt", "Waiting"));
    EXPECT_TRUE(row_state("three.txt", "Waiting"));
    EXPECT_TRUE(shows_id("transfer-status", "Paused"));
    EXPECT_TRUE(gone([&](const DumpNode& n) { return n.element_id == cancel; })) << "a cancelled row has no buttons";
    EXPECT_TRUE(fs::exists(src / "one.txt") && fs::is_empty(dest)) << "nothing moves while the queue is paused";
    screenshot(*window, "transfer-queue-paused.png");

    // Resumed, the two other moves finish; the cancelled file stays where it was.
    click_node(id, [](const DumpNode& n) { return n.element_id == "transfer-pause" && n.label == "Resume"; });
    EXPECT_TRUE(eventually([&] {
        return fs::exists(dest / "one.txt") && fs::exists(dest / "three.txt") && !fs::exists(src / "one.txt") &&
               !fs::exists(src / "three.txt");
    })) << output();
    EXPECT_TRUE(row_state("one.txt", "Done"));
    EXPECT_TRUE(row_state("three.txt", "Done"));
    EXPECT_TRUE(row_state("two.txt", "Cancelled"));
    EXPECT_TRUE(shows_id("transfer-status", "Idle")) << output();
    EXPECT_EQ(read_text(src / "two.txt"), "two");
    EXPECT_FALSE(fs::exists(dest / "two.txt"));
    EXPECT_EQ(read_text(dest / "three.txt"), "three");
    screenshot(*window, "transfer-queue-done.png");
    click_node(id, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    ASSERT_TRUE(no_sheet());

    // Delete sends one.txt to the Trash; the Trash's Restore puts it back.
    ASSERT_TRUE(shows(row_of("one.txt"))) << output();
    ASSERT_TRUE(select("one", "one.txt")) << output();
    ASSERT_TRUE(key("Delete"));
    ASSERT_TRUE(eventually([&] {
        return !fs::exists(dest / "one.txt") && fs::exists(trash / "files" / "one.txt") &&
               fs::exists(trash / "info" / "one.txt.trashinfo");
    })) << output();
    EXPECT_NE(read_text(trash / "info" / "one.txt.trashinfo").find("Path=" + (dest / "one.txt").string()),
              std::string::npos);
    click_node(id, [](const DumpNode& n) { return n.element_id == "row:trash"; });
    ASSERT_TRUE(shows([](const DumpNode& n) { return n.element_id == "trash-restore"; })) << "the Trash view: " << output();
    ASSERT_TRUE(shows(row_of("one.txt"))) << output();
    ASSERT_TRUE(select("one", "one.txt")) << output();
    screenshot(*window, "trash-before-restore.png");
    click_node(id, [](const DumpNode& n) { return n.element_id == "trash-restore" && n.label == "Restore"; });
    EXPECT_TRUE(eventually([&] {
        return fs::exists(dest / "one.txt") && !fs::exists(trash / "files" / "one.txt") &&
               !fs::exists(trash / "info" / "one.txt.trashinfo");
    })) << output();
    EXPECT_EQ(read_text(dest / "one.txt"), "one");
    EXPECT_TRUE(gone(row_of("one.txt"))) << "the Trash no longer lists it";
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
}

// The source is a file system of the test's own whose reads past 12 MiB wait
// for the test, so the copy is held part-way for as long as the test wants.
TEST_F(TransferQueueOnX11, ARunningCopyPausesOnceItHaltsAndCancelLeavesNoWorkFolder) {
    constexpr std::uint64_t size = 24 << 20;
    vorna::testing::GatedFuse remote(start / "remote", "big.bin", size, 12 << 20);
    ASSERT_TRUE(remote.mounted()) << remote.failure();
    const fs::path dest = start / "dest";
    fs::create_directories(dest);
    RunningChild program = launch({(start / "remote").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    const auto shows = [&](const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::any_of(latest_nodes(), match); });
    };
    const auto shows_id = [&](const std::string& element, const std::string& label) {
        return shows([&](const DumpNode& n) { return n.element_id == element && n.label == label; });
    };
    const auto work_folders = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dest))
            if (entry.path().filename().string().starts_with(".vorna-work-")) found.push_back(entry.path());
        return found;
    };

    // Copy big.bin and paste it into dest.
    ASSERT_TRUE(shows(row_named("big.bin"))) << output();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "big"}) && shows(selected_row_named("big.bin"))) << output();
    ASSERT_TRUE(key("ctrl+c"));
    ASSERT_TRUE(key("alt+Up"));
    ASSERT_TRUE(shows(row_named("dest"))) << output();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "dest"}) && shows(selected_row_named("dest"))) << output();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(shows([](const DumpNode& n) { return n.label == "Edit folder path: dest"; })) << output();
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(remote.wait_for_held_read()) << "the copy reads past the gate\n" << output();

    // Paused while a read is held, the row still copies: the sheet says so.
    click_node(id, [](const DumpNode& n) { return n.element_id == "status:transfer"; });
    const auto row = [&](const std::string& state) {
        return shows([&](const DumpNode& n) {
            return n.element_id.starts_with("transfer-row-") && n.label == "Copy 'big.bin'" && n.value == state;
        });
    };
    ASSERT_TRUE(row("Transferring")) << output();
    click_node(id, [](const DumpNode& n) { return n.element_id == "transfer-pause" && n.label == "Pause Queue"; });
    ASSERT_TRUE(shows_id("transfer-pause", "Resume")) << output();
    EXPECT_TRUE(shows_id("transfer-status", "In Progress")) << "nothing has halted yet\n" << output();
    screenshot(*window, "running-copy-pausing.png");

    // Let go, the copy goes on to its next safe point and halts there, part-way.
    remote.open_gate();
    ASSERT_TRUE(shows_id("transfer-status", "Paused")) << output();
    EXPECT_TRUE(row("Paused")) << "the halted row says what the sheet says\n" << output();
    const std::vector<fs::path> working = work_folders();
    ASSERT_EQ(working.size(), 1u);
    std::uintmax_t staged = 0;
    for (const auto& entry : fs::recursive_directory_iterator(working[0]))
        if (entry.is_regular_file()) staged += entry.file_size();
    EXPECT_GT(staged, 0u);
    EXPECT_LT(staged, size) << "halted part-way";
    EXPECT_FALSE(fs::exists(dest / "big.bin"));
    screenshot(*window, "running-copy-paused.png");

    // Cancel ends it there: no copy, no work folder, the source as it was.
    const auto cancel = find_node([](const DumpNode& n) { return n.element_id.starts_with("transfer-cancel-"); });
    ASSERT_TRUE(cancel) << output();
    click_node(id, [&](const DumpNode& n) { return n.element_id == cancel->element_id; });
    ASSERT_TRUE(row("Cancelled")) << output();
    EXPECT_TRUE(eventually([&] { return work_folders().empty(); })) << output();
    EXPECT_TRUE(fs::is_empty(dest));
    EXPECT_EQ(fs::file_size(remote.file()), size);
    EXPECT_EQ(remote.refused_changes(), 0) << "nothing tried to change the source";
    EXPECT_TRUE(shows_id("transfer-status", "Paused"));
    screenshot(*window, "running-copy-cancelled.png");
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
}

} // namespace
} // namespace vorna::ui
