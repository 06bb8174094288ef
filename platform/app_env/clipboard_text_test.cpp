#include "platform/app_env/clipboard_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "test_support/xvfb.h"

namespace vorna::platform {
namespace {

using vorna::testing::ScopedEnv;

// What another client of the display reads from the clipboard, read again
// for a while until it is the expected text: the server a copy leaves behind
// may take the selection over a moment after the copy returned.
std::string clipboard_as_read_by_xclip(std::string_view expected) {
    std::string read;
    for (int tries = 0; tries < 100; ++tries) {
        read = vorna::testing::run_child({"/usr/bin/xclip", "-selection", "clipboard", "-o"}).out;
        if (read == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return read;
}

class ClipboardTextOnX11Test : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        auto started = vorna::testing::Xvfb::start({.width = 64, .height = 64});
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        env_.set("WAYLAND_DISPLAY", std::nullopt).set("DISPLAY", server_->display());
    }

    ScopedEnv env_;
    std::optional<vorna::testing::Xvfb> server_;
};

TEST_F(ClipboardTextOnX11Test, AnotherClientReadsTheTextBackByteForByte) {
    const std::string text = "/home/사용자/내 문서\n두 번째 줄 ";
    ASSERT_TRUE(copy_text_to_clipboard(text).has_value());
    EXPECT_EQ(clipboard_as_read_by_xclip(text), text);

    // A second copy replaces the first, whose server gives the selection up.
    ASSERT_TRUE(copy_text_to_clipboard("다음").has_value());
    EXPECT_EQ(clipboard_as_read_by_xclip("다음"), "다음");
}

TEST_F(ClipboardTextOnX11Test, XselServesTheClipboardWhenXclipIsMissing) {
    const auto only_xsel = temp.make_folder("bin");
    std::filesystem::create_symlink("/usr/bin/xsel", only_xsel / "xsel");
    {
        ScopedEnv path;
        path.set("PATH", only_xsel.string());
        ASSERT_TRUE(copy_text_to_clipboard("한글 text\n").has_value());
    }
    EXPECT_EQ(clipboard_as_read_by_xclip("한글 text\n"), "한글 text\n");
}

class ClipboardTextPathTest : public vorna::testing::TempFolderTest {};

TEST(ClipboardTextTest, ProgramThatFailsBeforeReadingIsReportedByItsExitStatus) {
    ScopedEnv env;
    // No server listens there, so xclip gives up before it reads its input;
    // the text is large enough to fill the stream, and the broken write must
    // neither end this process nor hide the exit status.
    env.set("WAYLAND_DISPLAY", std::nullopt).set("DISPLAY", ":9731");
    const auto copied = copy_text_to_clipboard(std::string(4 << 20, 'x'));
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), "xclip failed with exit status 1");
}

TEST(ClipboardTextTest, NoDisplayIsAnError) {
    // An empty value names no display either.
    for (const std::optional<std::string>& value : {std::optional<std::string>(""), std::optional<std::string>()}) {
        ScopedEnv env;
        env.set("WAYLAND_DISPLAY", value).set("DISPLAY", value);
        const auto copied = copy_text_to_clipboard("x");
        ASSERT_FALSE(copied.has_value());
        EXPECT_EQ(copied.error(), "no display to copy to: neither WAYLAND_DISPLAY nor DISPLAY is set");
    }
}

TEST_F(ClipboardTextPathTest, MissingClipboardProgramIsNamedInTheError) {
    struct Case {
        std::optional<std::string> wayland;
        std::optional<std::string> x11;
        std::string error;
    };
    const Case cases[] = {
        {std::nullopt, ":0", "neither xclip nor xsel was found on PATH"},
        // Wayland wins when both are there, and has no fallback.
        {"wayland-0", ":0", "wl-copy was not found on PATH"},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.set("WAYLAND_DISPLAY", c.wayland).set("DISPLAY", c.x11).set("PATH", temp.path().string());
        const auto copied = copy_text_to_clipboard("x");
        ASSERT_FALSE(copied.has_value());
        EXPECT_EQ(copied.error(), c.error);
    }
}

TEST_F(ClipboardTextPathTest, ProgramThatCannotStartIsNamedWithTheReason) {
    // On PATH but not executable: the start fails, and xsel is not tried.
    temp.write_file("xclip", "#!/bin/sh\n");
    ScopedEnv env;
    env.set("WAYLAND_DISPLAY", std::nullopt).set("DISPLAY", ":0").set("PATH", temp.path().string());
    const auto copied = copy_text_to_clipboard("x");
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), "cannot start xclip: Permission denied (os error 13)");
}

TEST_F(ClipboardTextPathTest, AProgramThatHangsIsKilledAtTheDeadline) {
    const auto hanging = temp.write_file("xclip", "#!/bin/sh\nexec /bin/sleep 60\n");
    std::filesystem::permissions(hanging, std::filesystem::perms::owner_all);
    ScopedEnv env;
    env.set("WAYLAND_DISPLAY", std::nullopt).set("DISPLAY", ":0").set("PATH", temp.path().string());
    // More than the stream holds, so the write itself waits on the hung program too.
    const auto copied = copy_text_to_clipboard(std::string(8 << 20, 'x'));
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), "xclip did not finish within 5 seconds");
}

} // namespace
} // namespace vorna::platform
