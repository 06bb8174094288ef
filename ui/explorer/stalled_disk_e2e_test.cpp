// The real program on Xvfb while a disk operation it asked for hangs: the
// favourites file's lock is held by this test, as another window in the
// middle of its own write would hold it, so Add to Favorites waits there; a
// new folder on a mount whose server holds its creation, as a stalled network
// mount would. The window keeps answering keys meanwhile, and the change lands
// once the disk answers.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/explorer_on_x11.h"
#include "testing/gated_fuse.h"

namespace vorna::ui::e2e {
namespace {

TEST_F(ExplorerOnX11, TheWindowAnswersKeysWhileTheFavouritesWriteWaitsForTheDisk) {
    const std::filesystem::path docs = start / "docs";
    std::filesystem::create_directories(docs);
    const std::filesystem::path explorer = temp / "data" / "explorer";
    std::filesystem::create_directories(explorer);
    const int lock = ::open((explorer / ".favorites.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(find_node(row_named("docs"))) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    choose_from_row_menu(window_id, "docs", "Add to Favorites");
    // The write waits for the lock; the listing still moves its selection.
    ASSERT_TRUE(find_node(selected_row_named("docs"))) << output();
    ASSERT_TRUE(xdotool({"key", "Down"}));
    ASSERT_TRUE(find_node(selected_row_named("inner"))) << "a key answered while the disk hangs\n" << output();
    screenshot(*window, "favourite-waiting.png");
    EXPECT_EQ(read_text(explorer / "favorites.json").find(docs.string()), std::string::npos)
        << "nothing written while the lock is held";
    ASSERT_EQ(::flock(lock, LOCK_UN), 0);
    ::close(lock);

    EXPECT_TRUE(eventually([&] {
        return read_text(explorer / "favorites.json").find(docs.string()) != std::string::npos;
    })) << read_text(explorer / "favorites.json") << output();
}

TEST_F(ExplorerOnX11, TheWindowAnswersKeysWhileANewFolderWaitsForTheDisk) {
    vorna::testing::GatedFuse remote(start / "remote", "notes.txt", 4096, 4096, /*holds_new_folders=*/true);
    ASSERT_TRUE(remote.mounted()) << remote.failure();

    RunningChild program = launch({(start / "remote").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(find_node(row_named("notes.txt"))) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    const auto sheet_open = [&] {
        return std::ranges::any_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
    };
    ASSERT_FALSE(std::ranges::any_of(latest_nodes(), selected_row_named("notes.txt")));

    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+shift+n"}));
    ASSERT_TRUE(eventually(sheet_open)) << output();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Held"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(remote.wait_for_held_folder()) << output();

    // The creation hangs in the kernel; the sheet still closes and the
    // listing still takes the keyboard.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(eventually([&] { return !sheet_open(); })) << "the sheet closes while the disk hangs\n" << output();
    ASSERT_TRUE(xdotool({"key", "Down"}));
    ASSERT_TRUE(find_node(selected_row_named("notes.txt"))) << "a key answered while the disk hangs\n" << output();
    screenshot(*window, "new-folder-waiting.png");
    EXPECT_FALSE(std::ranges::any_of(latest_nodes(), row_named("Held")));

    remote.open_gate();
    EXPECT_TRUE(find_node(row_named("Held"))) << "the folder shows once the disk answers\n" << output();
    EXPECT_TRUE(std::filesystem::is_directory(start / "remote" / "Held"));
}

} // namespace
} // namespace vorna::ui::e2e
