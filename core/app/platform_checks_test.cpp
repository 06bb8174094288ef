#include "core/app/platform_checks.h"

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

TEST(PlatformChecks, ApplicationFilesPerPlatform) {
    using enum PlatformStyle;
    struct Case {
        PlatformStyle style;
        std::string_view name;
        bool is_folder;
        bool application;
    };
    const Case cases[] = {
        {mac, "Tool.app", true, true},
        {mac, "Tool.APP", false, true},
        {mac, ".app", true, false},
        {mac, "Tool.app.", true, false},
        {mac, "Tool", true, false},
        {mac, "Tool.exe", false, false},
        {windows, "setup.exe", false, true},
        {windows, "Setup.EXE", false, true},
        {windows, "link.lnk", false, true},
        {windows, "setup.exe", true, false},
        {windows, "setup.app", false, false},
        {linux, "files.desktop", false, true},
        {linux, "files.desktop", true, false},
        {linux, ".desktop", false, false},
        {linux, "files.exe", false, false},
        {linux, "", false, false},
        {linux, "a.tar.desktop", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_application_file(c.style, c.name, c.is_folder), c.application)
            << static_cast<int>(c.style) << " " << c.name << (c.is_folder ? " folder" : " file");
}

TEST(PlatformChecks, AbsoluteLocalPaths) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, bool> cases[] = {
        {"/", true},
        {"/home/me", true},
        {"~", false},
        {"~/Documents", false},
        {"docs/x", false},
        {"", false},
        {"C:", false},
        {"C:x", false},
        {"C:/x", true},
        {"C:\\x", true},
        {"z:/", true},
        {"1:/x", false},
        {"\\\\", false},
        {"\\\\server", true},
        {"\\\\server\\share", true},
        {"smb://server/share", false},
        {"/home/me/file://x", false},
        {"file:///home/me", false},
        {"/home/\0me"sv, false},
    };
    for (const auto& [text, absolute] : cases)
        EXPECT_EQ(is_absolute_local_path(text), absolute) << text;
}

TEST(PlatformChecks, LocalPathOfGioInfoOutput) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"display name: tmp\nuri: file:///tmp\nlocal path: /tmp\nunix mount: /dev/vda / ext4 rw\n", "/tmp"},
        {"uri: file:///a%20b\r\nlocal path: /a b\r\n", "/a b"},
        {"  local path: /indented", "/indented"},
        {"\tlocal path: /tab", "/tab"},
        {"local path: \nlocal path: /later\n", std::nullopt}, // the first such line decides
        {"local path:\nlocal path: /later\n", "/later"},      // without the space it is no such line
        {"uri: resource:///\nattributes:\n", std::nullopt},
        {"Local path: /x\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [output, path] : cases)
        EXPECT_EQ(local_path_from_gio_info(output), path) << output;
}

TEST(PlatformChecks, QuestionsOfGioMount) {
    using enum MountPromptKind;
    const std::pair<std::string_view, std::optional<MountPromptKind>> cases[] = {
        {"Password:", password},
        {"Enter password for share “docs” on “nas”:\nUser [me]: ", user},
        // Two prompts on one line read as the first: callers pass what came since their last answer.
        {"User [me]: Domain [WORKGROUP]: ", user},
        {"Authentication Required\nDomain [WORKGROUP]:", domain},
        {"Password: \t", password}, // trailing white space is ignored
        {"Password:\r", password},
        // A prompt waits on its own line: gio has moved past one it ended.
        {"Domain [WORKGROUP]:\n", std::nullopt},
        {"Password:\r\n", std::nullopt},
        {"Choice:", choice},
        {"Enter password:", std::nullopt},
        {"password:", std::nullopt},
        {"Password", std::nullopt},
        {"Password:\n\n", std::nullopt},
        {" [x]:", std::nullopt},
        {":", std::nullopt},
        {"", std::nullopt},
        {"User:\nPassword: ", password},
    };
    for (const auto& [output, kind] : cases)
        EXPECT_EQ(gio_mount_prompt_kind(output), kind) << output;
}

// Output of the desktop's own gio tool, where it is installed.
TEST(PlatformChecks, ReadsWhatGioInfoPrints) {
    const auto probe = vorna::testing::run_child({"gio", "help"});
    if (!probe.exit_code) GTEST_SKIP() << "gio is not installed";
    vorna::testing::TempFolder temp;
    const auto folder = temp.make_folder("two words/\xed\x95\x9c\xea\xb8\x80");
    const auto local = vorna::testing::run_child({"gio", "info", folder.string()});
    ASSERT_EQ(local.exit_code, 0) << local.err;
    EXPECT_EQ(local_path_from_gio_info(local.out), folder.string()) << local.out;

    // A location of no local file system has no local path.
    const auto resource = vorna::testing::run_child({"gio", "info", "resource:///"});
    if (resource.exit_code == 0) {
        EXPECT_EQ(local_path_from_gio_info(resource.out), std::nullopt) << resource.out;
    }
}

} // namespace
} // namespace vorna::core
