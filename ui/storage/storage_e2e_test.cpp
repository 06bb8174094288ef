// The real program on a private X server, driven with xdotool: the Storage
// button shows the folder's block map, a folder's block opens that folder
// and Back leaves it, and Clean Up Caches sends a project's installed
// packages or build output to the user's Trash under a temporary data home.
#include <gtest/gtest.h>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class StorageOnX11 : public ExplorerOnX11 {
  protected:
    fs::path data_home = temp / "home" / ".local" / "share";

    std::optional<DumpNode> find_id(const std::string& id) {
        return find_node([&](const DumpNode& n) { return n.element_id == id; });
    }
    std::optional<DumpNode> find_block(const std::string& name) {
        return find_node([&](const DumpNode& n) { return n.element_id.starts_with("treemap:") && n.label == name; });
    }
};

// Pixels of one colour (within a small distance) inside a node's bounds.
int pixels_near(const vorna::testing::GrabbedImage& image, const DumpNode& node, std::uint32_t colour) {
    int count = 0;
    for (int y = static_cast<int>(node.y); y < static_cast<int>(node.y + node.height) && y < image.height; ++y) {
        for (int x = static_cast<int>(node.x); x < static_cast<int>(node.x + node.width) && x < image.width; ++x) {
            const std::uint32_t c = image.rgb(x, y);
            const int dr = int(c >> 16) - int(colour >> 16), dg = int((c >> 8) & 0xFF) - int((colour >> 8) & 0xFF),
                      db = int(c & 0xFF) - int(colour & 0xFF);
            if (dr * dr + dg * dg + db * db < 20 * 20) ++count;
        }
    }
    return count;
}

TEST_F(StorageOnX11, TheBlockMapOpensAFolderAndCleanUpSendsItsPackagesToTheTrash) {
    std::ofstream(start / "movie.mp4") << std::string(120'000, 'm');
    fs::create_directories(start / "proj" / "node_modules" / "left-pad");
    std::ofstream(start / "proj" / "package.json") << "{}";
    std::ofstream(start / "proj" / "node_modules" / "left-pad" / "index.js") << std::string(300'000, 'x');
    std::ofstream(start / "proj" / "main.js") << "console.log(1)";

    RunningChild program = launch({start.string()}, {"XDG_DATA_HOME=" + data_home.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    const auto storage_button = find_id("cmd:storage");
    ASSERT_TRUE(storage_button) << output();
    ASSERT_TRUE(press_at(window_id, *storage_button, "1"));
    const auto project = find_block("proj");
    ASSERT_TRUE(project) << "the project folder's block: " << output();
    ASSERT_TRUE(find_block("movie.mp4"));

    const auto block_map = find_id("storage-treemap");
    ASSERT_TRUE(block_map);
    auto image = vorna::testing::grab_window(server->display(), *window);
    ASSERT_TRUE(image) << image.error();
    screenshot(*window, "storage-view.png");
    EXPECT_GT(pixels_near(*image, *block_map, 0x5b8def), 500) << "the folder's block in the folders' blue";
    EXPECT_GT(pixels_near(*image, *block_map, 0xe5484d), 200) << "the video's block in the videos' red";
    const auto first_row = find_id("storage:0");
    ASSERT_TRUE(first_row);
    EXPECT_EQ(first_row->label, "proj");
    EXPECT_LE(first_row->x + first_row->width, block_map->x + block_map->width + 1)
        << "a row, with its size and share at its end, is as wide as the view";

    ASSERT_TRUE(press_at(window_id, *project, "1"));
    ASSERT_TRUE(find_block("node_modules")) << "the pane opened the project and measured it: " << output();

    const auto cleanup = find_id("storage-cleanup");
    ASSERT_TRUE(cleanup);
    ASSERT_TRUE(press_at(window_id, *cleanup, "1"));
    const auto row =
        find_node([](const DumpNode& n) { return n.element_id == "cleanup:0" && n.label == "node_modules"; });
    ASSERT_TRUE(row) << output();
    ASSERT_TRUE(press_at(window_id, *row, "1"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "cleanup:0" && n.has_state("selected"); }));
    const auto trash_button = find_id("cleanup-trash");
    ASSERT_TRUE(trash_button);
    ASSERT_TRUE(press_at(window_id, *trash_button, "1"));
    const auto armed =
        find_node([](const DumpNode& n) { return n.element_id == "cleanup-trash" && n.label == "Move to Trash"; });
    ASSERT_TRUE(armed) << "the first press asks for a second";
    screenshot(*window, "cleanup-sheet.png");
    EXPECT_TRUE(fs::exists(start / "proj" / "node_modules"));
    ASSERT_TRUE(press_at(window_id, *armed, "1"));

    const fs::path trash = data_home / "Trash";
    EXPECT_TRUE(eventually([&] {
        return !fs::exists(start / "proj" / "node_modules") &&
               fs::exists(trash / "files" / "node_modules" / "left-pad" / "index.js") &&
               fs::exists(trash / "info" / "node_modules.trashinfo");
    })) << output();
    EXPECT_NE(
        read_text(trash / "info" / "node_modules.trashinfo").find("Path=" + (start / "proj" / "node_modules").string()),
        std::string::npos);
    EXPECT_TRUE(fs::exists(start / "proj" / "package.json"));

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
}

// The block map enters a project by its block; Clean Up Caches there offers
// the project's build output beside the home folder's download cache, and
// only the chosen one goes to the Trash. The map then enters the project's
// source folder by its block, and Back leaves it for the project, whose map
// no longer holds the trashed folder.
TEST_F(StorageOnX11, CleanUpTrashesTheChosenBuildOutputAndTheBlockMapEntersAFolderAndGoesBack) {
    fs::create_directories(start / "proj" / "target" / "debug");
    fs::create_directories(start / "proj" / "src");
    std::ofstream(start / "proj" / "Cargo.toml") << "[package]";
    std::ofstream(start / "proj" / "src" / "main.rs") << std::string(40'000, 'r');
    std::ofstream(start / "proj" / "src" / "lib.rs") << std::string(20'000, 'l');
    std::ofstream(start / "proj" / "target" / "debug" / "app") << std::string(300'000, 'x');
    fs::create_directories(temp / "home" / ".npm" / "_cacache");
    std::ofstream(temp / "home" / ".npm" / "_cacache" / "index") << "i";

    RunningChild program = launch({start.string()}, {"XDG_DATA_HOME=" + data_home.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    const auto shows = [&](const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::any_of(latest_nodes(), match); });
    };
    const auto gone = [&](const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::none_of(latest_nodes(), match); });
    };
    const auto candidate = [](const std::string& name) {
        return [name](const DumpNode& n) { return n.element_id.starts_with("cleanup:") && n.label == name; };
    };
    const auto block = [](const std::string& name) {
        return [name](const DumpNode& n) { return n.element_id.starts_with("treemap:") && n.label == name; };
    };
    const auto in_folder = [&](const std::string& name) {
        return shows([&](const DumpNode& n) { return n.label == "Edit folder path: " + name; });
    };
    // A block's centre once two dumps agree on it: the map is laid out anew when a measurement lands.
    const auto click_block = [&](const std::string& name) {
        std::optional<DumpNode> seen;
        const bool settled = eventually([&] {
            const std::optional<DumpNode> now = find_block(name);
            const bool same = now && seen && now->x == seen->x && now->y == seen->y && now->width == seen->width;
            seen = now;
            return same;
        });
        return settled && press_at(window_id, *seen, "1");
    };

    click_node(window_id, [](const DumpNode& n) { return n.element_id == "cmd:storage"; });
    ASSERT_TRUE(click_block("proj")) << output();
    ASSERT_TRUE(in_folder("proj")) << output();
    ASSERT_TRUE(shows(block("target"))) << "the project's map holds its build output: " << output();

    click_node(window_id, [](const DumpNode& n) { return n.element_id == "storage-cleanup"; });
    ASSERT_TRUE(shows(candidate("target"))) << output();
    ASSERT_TRUE(shows(candidate("_cacache"))) << "the home folder's cache is offered too";
    EXPECT_TRUE(gone([](const DumpNode& n) { return n.element_id.starts_with("cleanup:") && n.has_state("selected"); }))
        << "nothing is chosen before the user chooses";
    EXPECT_TRUE(shows([](const DumpNode& n) {
        return n.element_id == "cleanup-trash" && n.label == "Move Selection to Trash";
    }));
    const auto chosen = find_node(candidate("target"));
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(press_at(window_id, *chosen, "1"));
    ASSERT_TRUE(shows([&](const DumpNode& n) { return candidate("target")(n) && n.has_state("selected"); }));
    EXPECT_TRUE(shows([&](const DumpNode& n) { return candidate("_cacache")(n) && !n.has_state("selected"); }));
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "cleanup-trash"; });
    const auto armed =
        find_node([](const DumpNode& n) { return n.element_id == "cleanup-trash" && n.label == "Move to Trash"; });
    ASSERT_TRUE(armed) << "the first press asks for a second";
    screenshot(*window, "cleanup-build-output.png");
    EXPECT_TRUE(fs::exists(start / "proj" / "target" / "debug" / "app")) << "nothing moves before the second press";
    ASSERT_TRUE(press_at(window_id, *armed, "1"));

    const fs::path trash = data_home / "Trash";
    EXPECT_TRUE(eventually([&] {
        return !fs::exists(start / "proj" / "target") && fs::exists(trash / "files" / "target" / "debug" / "app") &&
               fs::exists(trash / "info" / "target.trashinfo");
    })) << output();
    EXPECT_NE(read_text(trash / "info" / "target.trashinfo").find("Path=" + (start / "proj" / "target").string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(temp / "home" / ".npm" / "_cacache" / "index")) << "what was not chosen stays";
    EXPECT_FALSE(fs::exists(trash / "files" / "_cacache"));
    EXPECT_TRUE(fs::exists(start / "proj" / "Cargo.toml"));
    EXPECT_TRUE(gone([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << "the sheet closed";

    // Into the source folder's block, and back out with the Back button.
    ASSERT_TRUE(click_block("src")) << output();
    ASSERT_TRUE(in_folder("src")) << output();
    ASSERT_TRUE(shows(block("main.rs"))) << "the folder's own blocks: " << output();
    EXPECT_TRUE(shows(block("lib.rs")));
    EXPECT_TRUE(gone(block("src")));
    screenshot(*window, "block-map-inside-src.png");
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "nav:back"; });
    ASSERT_TRUE(in_folder("proj")) << output();
    ASSERT_TRUE(shows(block("src"))) << "the project's blocks again: " << output();
    EXPECT_TRUE(shows(block("Cargo.toml")));
    EXPECT_TRUE(gone(block("main.rs")));
    EXPECT_TRUE(gone(block("target"))) << "the trashed build output takes no block";
    EXPECT_TRUE(shows([](const DumpNode& n) { return n.element_id == "storage-treemap"; })) << "still the storage view";
    screenshot(*window, "block-map-back.png");

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
}

// Sync Folders from the storage view: the typed folder is compared with the
// pane's, and a sync copies what only the pane's folder has, changing nothing
// that was there.
TEST_F(StorageOnX11, SyncFoldersComparesATypedFolderAndCopiesWhatIsMissing) {
    const fs::path right = temp / "right";
    fs::create_directories(right);
    std::ofstream(start / "only-left.txt") << "left";
    std::ofstream(right / "only-right.txt") << "right";

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    const auto storage_button = find_id("cmd:storage");
    ASSERT_TRUE(storage_button) << output();
    ASSERT_TRUE(press_at(window_id, *storage_button, "1"));
    const auto sync_button = find_id("storage-sync");
    ASSERT_TRUE(sync_button) << output();
    ASSERT_TRUE(press_at(window_id, *sync_button, "1"));
    ASSERT_TRUE(find_id("sync-compare")) << "the sheet is open: " << output();

    // The right folder's field has the keys: a typed path and Enter compare.
    ASSERT_TRUE(xdotool({"type", "--delay", "5", right.string()}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    const auto planned = find_node([](const DumpNode& n) { return n.element_id == "sync-planned"; });
    screenshot(*window, "compare-sync-sheet.png");
    ASSERT_TRUE(planned) << output();
    EXPECT_EQ(planned->label, "3 to copy") << "inner, note.txt and only-left.txt";
    EXPECT_EQ(read_text(start / "only-left.txt"), "left") << "comparing changes nothing";
    EXPECT_FALSE(fs::exists(right / "only-left.txt"));

    const auto apply = find_id("sync-apply");
    ASSERT_TRUE(apply);
    ASSERT_TRUE(press_at(window_id, *apply, "1"));
    EXPECT_TRUE(eventually([&] { return read_text(right / "only-left.txt") == "left"; })) << output();
    EXPECT_TRUE(eventually([&] { return fs::exists(right / "note.txt") && fs::is_directory(right / "inner"); }));
    EXPECT_EQ(read_text(right / "only-right.txt"), "right");
    EXPECT_FALSE(fs::exists(start / "only-right.txt")) << "left to right copies one way";

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
}

} // namespace
} // namespace vorna::ui
