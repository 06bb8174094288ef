#include "core/remote/remote_error.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(RemoteErrorMessages, EachVariantHasItsTextAndArguments) {
    const std::pair<RemoteError, std::string_view> cases[] = {
        {{RemoteError::InvalidAddress{}}, "Enter an address such as smb://server/share or https://server/path."},
        {{RemoteError::ConnectFailed{-13}},
         "Could not connect to the server. Check the address, the network, and the server's sharing settings. (Error -13)"},
        {{RemoteError::FolderNotFound{}},
         "The connected folder could not be found. Check the server's shared folder and your access permissions."},
        {{RemoteError::Cancelled{}}, "The connection was cancelled."},
        {{RemoteError::OpenFailed{"timeout"}},
         "Could not open the server. Check the address, the network, and the server connection feature. (timeout)"},
        {{RemoteError::CredentialsRequired{}}, "Enter the user name and password."},
        {{RemoteError::CredentialsRejected{}}, "The user name or password is incorrect."},
    };
    for (const auto& [error, english] : cases) EXPECT_EQ(error.to_message().render(UiLanguage{1}), english);
    EXPECT_EQ(RemoteError{RemoteError::ConnectFailed{5}}.to_message().args,
              (std::vector<std::pair<std::string, std::string>>{{"code", "5"}}));
    EXPECT_TRUE(RemoteError{RemoteError::Cancelled{}}.to_message().args.empty());
    EXPECT_EQ(RemoteError{RemoteError::OpenFailed{"x"}}.to_message().render(UiLanguage{0}),
              "서버를 열 수 없습니다. 주소, 네트워크와 서버 연결 기능을 확인하십시오. (x)");
}

TEST(MountPromptAnswers, UserAndPasswordOnceDomainAlwaysEmpty) {
    MountCredentials context{.credentials = Credentials{.user = "me", .password = "secret"}};
    EXPECT_EQ(answer_mount_prompt(context, MountPrompt::domain), "");
    EXPECT_EQ(answer_mount_prompt(context, MountPrompt::user), "me");
    EXPECT_EQ(answer_mount_prompt(context, MountPrompt::password), "secret");
    EXPECT_EQ(answer_mount_prompt(context, MountPrompt::domain), "");
    EXPECT_EQ(answer_mount_prompt(context, MountPrompt::password),
              std::unexpected(RemoteError{RemoteError::CredentialsRejected{}}));
    EXPECT_EQ(answer_mount_prompt(context, MountPrompt::user),
              std::unexpected(RemoteError{RemoteError::CredentialsRejected{}}));

    MountCredentials empty{.credentials = Credentials{}};
    EXPECT_EQ(answer_mount_prompt(empty, MountPrompt::user), "");
    EXPECT_EQ(answer_mount_prompt(empty, MountPrompt::choice),
              std::unexpected(RemoteError{RemoteError::OpenFailed{"gio mount"}}));

    for (const auto prompt : {MountPrompt::user, MountPrompt::domain, MountPrompt::password}) {
        MountCredentials none;
        EXPECT_EQ(answer_mount_prompt(none, prompt), std::unexpected(RemoteError{RemoteError::CredentialsRequired{}}));
    }
    MountCredentials none;
    EXPECT_EQ(answer_mount_prompt(none, MountPrompt::choice),
              std::unexpected(RemoteError{RemoteError::OpenFailed{"gio mount"}}));
}

TEST(RemoteErrorMessages, GiosOwnWordsAreKeptAndItsLibraryWarningsLeftOut) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\n(gio:1234): GLib-WARNING **: 10:11:12.131: some warning\ngio: dav://127.0.0.1:8088/dav: Not a WebDAV "
         "enabled share\n",
         "gio: dav://127.0.0.1:8088/dav: Not a WebDAV enabled share"},
        {"invoking IsSupported() failed for remote volume monitor with dbus name org.gtk.vfs.GoaVolumeMonitor:: x\n"
         "gio: smb://h/s: Connection refused\ngio: smb://h/t: Connection refused",
         "gio: smb://h/s: Connection refused\ngio: smb://h/t: Connection refused"},
        {"(process:77): GLib-GIO-CRITICAL **: bad\nError mounting location: no\n", "Error mounting location: no"},
        {"(gio:12): GLib-WARNING **: only a warning\n", "(gio:12): GLib-WARNING **: only a warning"},
        {"(not a log line): text", "(not a log line): text"},
        {"", ""},
    };
    for (const auto& [output, shown] : cases) EXPECT_EQ(gio_failure_text(output), shown) << output;
}

} // namespace
} // namespace vorna::core
