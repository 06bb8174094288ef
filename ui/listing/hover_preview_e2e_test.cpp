// The hover preview on the real program's window on Xvfb, driven with
// xdotool: the pointer rests on a video's gallery tile, which then plays
// (its grabbed pixels keep changing), and once the pointer has left the
// tile stops changing once its ffmpeg children have ended.

#include <gtest/gtest.h>

#include "platform/media/ffmpeg_commands.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui::e2e {
namespace {

// The tile's pixels, row by row.
std::vector<std::uint32_t> tile_pixels(const vorna::testing::GrabbedImage& image, const DumpNode& tile) {
    std::vector<std::uint32_t> pixels;
    for (int y = std::max(0, int(tile.y)); y < std::min(image.height, int(tile.y + tile.height)); ++y) {
        for (int x = std::max(0, int(tile.x)); x < std::min(image.width, int(tile.x + tile.width)); ++x)
            pixels.push_back(image.rgb(x, y));
    }
    return pixels;
}

TEST_F(ExplorerOnX11, AVideoTilePlaysUnderTheRestingPointerAndStopsOnceItLeaves) {
    const std::filesystem::path videos = start / "videos";
    std::filesystem::create_directories(videos);
    std::vector<std::string> make = platform::make_test_video_args(20, (videos / "clip.mp4").string());
    make.insert(make.begin(), "/usr/bin/ffmpeg");
    ASSERT_EQ(run_child(make).exit_code, 0);

    RunningChild program = launch({videos.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "status:view:gallery"; });
    // The details view also has a row named clip.mp4: wait for the gallery's
    // grid first, or a busy machine's last dump still places the row there.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "grid"; })) << output();
    // The tile once the gallery lays it out at its place.
    const std::optional<DumpNode> tile =
        settled_node([](const DumpNode& n) { return n.role == "row" && n.label == "clip.mp4"; });
    ASSERT_TRUE(tile) << output();

    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(int(tile->x + tile->width / 2)),
                         std::to_string(int(tile->y + tile->height / 3))}));
    // Playing: the bar is drawn and the tile's picture changes from grab to grab.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "thumb-scrub"; }))
        << "the tile's preview is "
        << (std::ranges::any_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "thumb-preview"; })
                ? "shown without a known length"
                : "not shown")
        << output();
    std::vector<std::uint32_t> before;
    int changes = 0;
    EXPECT_TRUE(eventually([&] {
        auto grabbed = vorna::testing::grab_window(server->display(), *window);
        if (!grabbed) return false;
        std::vector<std::uint32_t> now = tile_pixels(*grabbed, *tile);
        if (!before.empty() && now != before) ++changes;
        before = std::move(now);
        return changes >= 3;
    })) << "the tile's picture did not keep changing while the pointer rested on it" << output();
    screenshot(*window, "hover-preview-playing.png");

    // Left: the picture settles and stays.
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, "5", std::to_string(int(tile->y + tile->height + 200))}));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "thumb-scrub"; });
    })) << "the scrub bar stayed after the pointer left" << output();
    // Nothing plays on: the program's ffmpeg children end, and after that the
    // tile shows the same pixels grab after grab.
    EXPECT_TRUE(eventually([&] { return vorna::testing::children_running(program.pid(), "ffmpeg") == 0; }))
        << "an ffmpeg child of the program kept running after the pointer left" << output();
    auto settled = vorna::testing::grab_window(server->display(), *window);
    ASSERT_TRUE(settled) << settled.error();
    const std::vector<std::uint32_t> still = tile_pixels(*settled, *tile);
    for (int i = 0; i < 3; ++i) {
        auto grabbed = vorna::testing::grab_window(server->display(), *window);
        ASSERT_TRUE(grabbed) << grabbed.error();
        EXPECT_EQ(tile_pixels(*grabbed, *tile), still) << "the tile changed after the pointer left, grab " << i;
    }
    screenshot(*window, "hover-preview-left.png");
}

} // namespace
} // namespace vorna::ui::e2e
