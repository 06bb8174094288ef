#include "platform/desktop/file_clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/clipboard/clipboard_files.h"
#include "platform/mounts/child_process.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "test_support/weston.h"
#include "test_support/xvfb.h"
#include "test_support/patience.h"

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::ScopedEnv;
using vorna::testing::TempFolderTest;

// Names that break naive lists: a space, "%", "#", a line break, Korean.
const core::ClipboardList hard_names{
    .paths = {"/tmp/a b.txt", "/tmp/100%#1", "/tmp/줄\n바꿈"},
    .cut = false,
};

// xclip takes the selection in a child of its own after the first process
// has ended, so a reading right after a write may still meet the old owner:
// wait until the new owner answers with this text.
void wait_until_offered(std::string_view type, std::string_view text) {
    bool offered = false;
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (!offered && std::chrono::steady_clock::now() < deadline) {
        offered = read_clipboard_type(type) == text;
        if (!offered) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(offered) << "xclip never offered " << type << ": " << text;
}

// Puts text of one type on an X11 clipboard the way another program does:
// xclip stays behind to serve it, with none of our streams.
void offer_with_xclip(std::string_view type, std::string_view text) {
    ChildStart start{.argv = {"xclip", "-selection", "clipboard", "-t", std::string(type), "-i"}, .with_input = true};
    start.output = ChildStart::Stream::null;
    start.error = ChildStart::Stream::null;
    auto child = ChildProcess::start(start);
    ASSERT_TRUE(child.has_value());
    ASSERT_TRUE(child->write_input(text).has_value());
    child->input().reset();
    const auto status = child->wait_until(std::chrono::steady_clock::now() + vorna::testing::event_patience);
    ASSERT_EQ(status, 0);
    ASSERT_NO_FATAL_FAILURE(wait_until_offered(type, text));
}

std::filesystem::path fake_tool(const vorna::testing::TempFolder& temp, const std::string& name,
                                const std::string& body) {
    const auto path = temp.write_file("bin/" + name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(ClipboardStamp, IsSipHashOfTheTypesAndContent) {
    // Reference values from an independent SipHash-1-3 with zero keys.
    const std::vector<std::string> text_types = {"TARGETS", "text/plain"};
    EXPECT_EQ(clipboard_stamp(text_types, std::nullopt), 15818164149582626345ULL);
    const std::vector<std::string> file_types = {"x-special/gnome-copied-files"};
    EXPECT_EQ(clipboard_stamp(file_types, "copy\nfile:///a"), 359910342679542780ULL);
}

TEST(ClipboardTypeLines, SplitAsTheToolListsThem) {
    EXPECT_EQ(clipboard_type_lines("a\r\nb\n\nc\r"), (std::vector<std::string>{"a", "b", "", "c\r"}));
    EXPECT_EQ(clipboard_type_lines("a\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(clipboard_type_lines(""), (std::vector<std::string>{}));
    EXPECT_EQ(clipboard_type_lines("\xff"), (std::vector<std::string>{"\xef\xbf\xbd"}));
}

class FileClipboardOnX11Test : public TempFolderTest {
protected:
    void SetUp() override {
        auto started = vorna::testing::Xvfb::start({.width = 64, .height = 64});
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        env_.set("WAYLAND_DISPLAY", std::nullopt).set("DISPLAY", server_->display());
    }
    ScopedEnv env_;
    std::optional<vorna::testing::Xvfb> server_;
    ToolFileClipboard clipboard_;
};

TEST_F(FileClipboardOnX11Test, FilesWithHardNamesReadBackExactly) {
    ASSERT_TRUE(clipboard_.write_files(hard_names).has_value());
    ASSERT_NO_FATAL_FAILURE(wait_until_offered(copied_files_type,
                                               "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/100%25%231\n"
                                               "file:///tmp/%EC%A4%84%0A%EB%B0%94%EA%BF%88"));
    const auto read = clipboard_.read_files_with_stamp();
    ASSERT_TRUE(read.has_value()) << read.error().display_text();
    EXPECT_EQ(read->files, hard_names);
    EXPECT_EQ(clipboard_.clipboard_stamp(), read->stamp);

    // The window's view of it, then a cut that changes the stamp.
    const auto content = clipboard_.read({});
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->stamp, read->stamp);
    EXPECT_EQ(content->files.value(), std::optional(hard_names));
    core::ClipboardList cut = hard_names;
    cut.cut = true;
    ASSERT_TRUE(clipboard_.write(cut).has_value());
    ASSERT_NO_FATAL_FAILURE(wait_until_offered(copied_files_type, core::encode_copied_files(cut)));
    EXPECT_EQ(clipboard_.read_files().value(), std::optional(cut));
    EXPECT_NE(clipboard_.clipboard_stamp(), read->stamp);
}

TEST_F(FileClipboardOnX11Test, OtherContentReadsAsNoFilesOrAsAnUnreadableList) {
    ASSERT_NO_FATAL_FAILURE(offer_with_xclip("text/plain", "one text"));
    const auto text_only = clipboard_.read_files_with_stamp();
    ASSERT_TRUE(text_only.has_value());
    EXPECT_EQ(text_only->files, std::nullopt);
    // Only the offered types count, so another text of the same type keeps the stamp.
    ASSERT_NO_FATAL_FAILURE(offer_with_xclip("text/plain", "another text"));
    EXPECT_EQ(clipboard_.clipboard_stamp(), text_only->stamp);

    ASSERT_NO_FATAL_FAILURE(
        offer_with_xclip("text/uri-list", "# a comment\r\nfile://localhost/tmp/x\r\nhttp://host/y\nfile://other/z\n"));
    EXPECT_EQ(clipboard_.read_files().value(), std::optional(core::ClipboardList{.paths = {"/tmp/x"}, .cut = false}));

    ASSERT_NO_FATAL_FAILURE(offer_with_xclip("text/uri-list", "# only a comment\n"));
    EXPECT_EQ(clipboard_.read_files().error().display_text(), "클립보드의 파일 목록을 읽지 못했습니다.");
    const auto content = clipboard_.read({});
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->files.error().text, "클립보드의 파일 목록을 읽지 못했습니다.");
}

class FileClipboardToolTest : public TempFolderTest {
protected:
    void SetUp() override { env_.set("PATH", (temp / "bin").string()).set("WAYLAND_DISPLAY", std::nullopt); }
    ScopedEnv env_;
    ToolFileClipboard clipboard_;
};

TEST_F(FileClipboardToolTest, WithoutToolsListingIsUnsupportedAndWritingFailsToStart) {
    temp.make_folder("bin");
    const auto listed = list_clipboard_types();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind, base::ErrorKind::Unsupported);
    EXPECT_EQ(listed.error().display_text(), "클립보드 도구가 설치되어 있지 않습니다.");
    EXPECT_EQ(clipboard_.read({}).error().kind, core::FileClipboardError::Kind::Unsupported);
    EXPECT_TRUE(clipboard_.write_files(hard_names).error().is_not_found());
}

TEST_F(FileClipboardToolTest, WaylandToolsAreUsedOnlyWhenInstalled) {
    const auto record = temp / "arguments";
    fake_tool(temp, "xclip", "echo \"$0 $*\" >> " + record.string() + "\n/bin/cat > /dev/null\n");
    env_.set("WAYLAND_DISPLAY", "");
    ASSERT_TRUE(clipboard_.write_files(hard_names).has_value());
    fake_tool(temp, "wl-copy", "echo \"wl-copy $*\" >> " + record.string() + "\n/bin/cat > /dev/null\n");
    ASSERT_TRUE(clipboard_.write_files(hard_names).has_value());
    env_.set("WAYLAND_DISPLAY", std::nullopt);
    ASSERT_TRUE(clipboard_.write_files(hard_names).has_value());
    EXPECT_EQ(vorna::testing::read_file(record),
              (temp / "bin/xclip").string() + " -selection clipboard -t x-special/gnome-copied-files -i\n"
              "wl-copy --type x-special/gnome-copied-files\n" +
              (temp / "bin/xclip").string() + " -selection clipboard -t x-special/gnome-copied-files -i\n");
}

TEST_F(FileClipboardToolTest, AHangingToolIsKilledAtTheDeadline) {
    fake_tool(temp, "xclip", "exec /bin/sleep 60\n");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(clipboard_.read_files().error().display_text(), "클립보드의 종류를 읽지 못했습니다.");
    EXPECT_EQ(clipboard_.write_files(hard_names).error().display_text(),
              "클립보드에 쓰지 못했습니다(5초 안에 끝나지 않음).");
    // Bounded, not immediate: each call waited for its own deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);

    // A window that gives up on a paste stops the tool at once.
    std::stop_source stop;
    std::thread giving_up([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_EQ(clipboard_.read(stop.get_token()).error().kind, core::FileClipboardError::Kind::Other);
    giving_up.join();
}

TEST_F(FileClipboardToolTest, AToolThatFailsOrPoursOutIsRefused) {
    fake_tool(temp, "xclip", "case \"$*\" in *TARGETS*) echo x-special/gnome-copied-files;;\n"
                             "*) /usr/bin/head -c 20000000 /dev/zero | /usr/bin/tr '\\0' a;; esac\n");
    EXPECT_EQ(clipboard_.read_files().error().display_text(), "클립보드의 파일 목록을 읽지 못했습니다.");
    fake_tool(temp, "xclip", "/bin/cat > /dev/null\nexit 1\n");
    EXPECT_EQ(clipboard_.write_files(hard_names).error().display_text(),
              "클립보드에 쓰지 못했습니다(종료 코드 Some(1)).");
    EXPECT_EQ(clipboard_.read_files().error().display_text(), "클립보드의 종류를 읽지 못했습니다.");
}

TEST_F(FileClipboardToolTest, CopiedFilesReadBackThroughWlPasteUnderWeston) {
    env_.set("PATH", "/usr/bin:/bin");
    auto weston = vorna::testing::Weston::start(temp.path(), {.width = 320, .height = 240});
    ASSERT_TRUE(weston) << weston.error();
    for (const auto& entry : (*weston)->client_environment()) {
        const auto equals = entry.find('=');
        env_.set(entry.substr(0, equals), entry.substr(equals + 1));
    }
    ASSERT_TRUE(clipboard_.write_files(hard_names).has_value());
    const auto read = clipboard_.read_files();
    ASSERT_TRUE(read.has_value()) << read.error().display_text();
    EXPECT_EQ(read->value_or(core::ClipboardList{}), hard_names);
}

} // namespace
} // namespace vorna::platform
