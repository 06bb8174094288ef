// The real program on Xvfb while a disk operation it asked for hangs: the
// favourites file's lock is held by this test, as another window in the
// middle of its own write would hold it, so Add to Favorites waits there.
// The window keeps answering keys meanwhile, and the favourite lands once the
// lock is let go.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/explorer_on_x11.h"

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

} // namespace
} // namespace vorna::ui::e2e
