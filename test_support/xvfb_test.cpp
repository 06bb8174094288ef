#include "test_support/xvfb.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "test_support/temp_folder.h"

namespace vorna::testing {
namespace {

TEST(XvfbTest, TwoServersGetTheirOwnDisplaysAndStopByPid) {
    auto first = Xvfb::start({.width = 320, .height = 200});
    auto second = Xvfb::start({.width = 320, .height = 200});
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(first->display().starts_with(":"));
    EXPECT_NE(first->display(), second->display());

    // A fresh server shows no windows.
    auto root = mapped_top_level_windows(first->display());
    ASSERT_TRUE(root) << root.error();
    EXPECT_TRUE(root->empty());

    const pid_t pid = first->pid();
    first->stop();
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_FALSE(grab_window(first->display(), 1));
}

TEST(XvfbTest, GrabOfTheRootWindowSavesAsPng) {
    auto server = Xvfb::start({.width = 64, .height = 48});
    ASSERT_TRUE(server) << server.error();
    auto root = root_window(server->display());
    ASSERT_TRUE(root) << root.error();
    auto grabbed = grab_window(server->display(), *root);
    ASSERT_TRUE(grabbed) << grabbed.error();
    EXPECT_EQ(grabbed->width, 64);
    EXPECT_EQ(grabbed->height, 48);

    TempFolder folder;
    const auto png = folder.path() / "root.png";
    ASSERT_TRUE(write_png(png, *grabbed));
    std::string head(8, '\0');
    std::FILE* file = std::fopen(png.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(head.data(), 1, head.size(), file), head.size());
    std::fclose(file);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));

    EXPECT_FALSE(send_delete_window(server->display(), 0x7fffffff)) << "a missing window is an X11 error";
}

} // namespace
} // namespace vorna::testing
