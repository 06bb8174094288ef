// Delete on a volume whose items the Trash cannot take (it has no Trash of
// its own, and the home Trash lies on another device): the window says so in
// its language and offers to delete the item for good, behind the Delete
// Permanently confirmation; nothing goes before that is confirmed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

// A folder on the shared-memory file system, which is not the device the
// test's home (and so its Trash) is on.
class OtherVolume : public ExplorerOnX11 {
protected:
    fs::path folder = fs::path("/dev/shm") / ("vorna-no-trash-" + std::to_string(::getpid()));
    void SetUp() override {
        ExplorerOnX11::SetUp();
        fs::create_directories(folder / "box");
        std::ofstream(folder / "gone.txt") << "g";
        std::ofstream(folder / "box" / "inside.txt") << "i";
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(OtherVolume, DeleteOffersToDeleteForGoodWhatTheTrashCannotTake) {
    struct stat here {}, home {};
    ASSERT_EQ(::stat(folder.c_str(), &here), 0);
    ASSERT_EQ(::stat((temp / "home").c_str(), &home), 0);
    if (here.st_dev == home.st_dev) GTEST_SKIP() << "/dev/shm is on the home's device here";

    RunningChild program = launch({folder.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    ASSERT_TRUE(find_node(row_named("gone.txt"))) << output();
    click_node(window_id, row_named("gone.txt"));
    ASSERT_TRUE(find_node(selected_row_named("gone.txt"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Delete"}));

    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-confirm" && n.label == "Delete Permanently"; }))
        << output();
    EXPECT_TRUE(fs::exists(folder / "gone.txt")) << "nothing goes before the confirmation";
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    EXPECT_TRUE(eventually([&] { return !fs::exists(folder / "gone.txt"); })) << output();
    EXPECT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), row_named("gone.txt")); }));

    // A folder too, and a cancelled confirmation deletes nothing.
    click_node(window_id, row_named("box"));
    ASSERT_TRUE(find_node(selected_row_named("box"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Delete"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-confirm"; })) << output();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    }));
    EXPECT_TRUE(fs::exists(folder / "box" / "inside.txt"));
}

// What the confirmation deletes is the item the Trash refused: one put in
// its place meanwhile stays, and the window says why.
TEST_F(OtherVolume, AnItemReplacedBeforeTheConfirmationIsNotDeleted) {
    struct stat here {}, home {};
    ASSERT_EQ(::stat(folder.c_str(), &here), 0);
    ASSERT_EQ(::stat((temp / "home").c_str(), &home), 0);
    if (here.st_dev == home.st_dev) GTEST_SKIP() << "/dev/shm is on the home's device here";

    RunningChild program = launch({folder.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    click_node(window_id, row_named("gone.txt"));
    ASSERT_TRUE(find_node(selected_row_named("gone.txt"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Delete"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-confirm"; })) << output();

    fs::remove(folder / "gone.txt");
    std::ofstream(folder / "gone.txt") << "another file";
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });

    EXPECT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "message-detail" &&
               n.label.find("It changed after the Trash refused it, so it was not deleted.") != std::string::npos;
    })) << output();
    EXPECT_EQ(read_text(folder / "gone.txt"), "another file");
}

} // namespace
} // namespace vorna::ui
