#include "platform/mounts/gio_mount.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "core/remote/connect_model.h"
#include "platform/mounts/remote_service.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "core/text/text_ids.h"

namespace vorna::core {
inline void PrintTo(const RemoteError& error, std::ostream* out) { *out << error.to_message().render(UiLanguage{1}); }
inline void PrintTo(const ConnectOutcome& outcome, std::ostream* out) { *out << "outcome " << outcome.outcome.index(); }
} // namespace vorna::core

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using core::RemoteError;
using vorna::testing::read_file;

constexpr std::string_view password = "s3 cret$;'x";

// A fake gio first on PATH: it notes its arguments and, for a mount, its
// environment, then plays the given parts for "mount URL", "info URL" and
// "mount -u PATH".
class FakeGio : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::ScopedEnv env;
    GioLimits limits{.mount = std::chrono::milliseconds(5000), .info = std::chrono::milliseconds(5000),
                     .unmount = std::chrono::milliseconds(5000)};

    void install(std::string_view mount, std::string_view info, std::string_view unmount = "exit 0") {
        const std::string dir = temp.path().string();
        const fs::path script = temp.write_file("bin/gio", "#!/bin/sh\n"
                                                           "dir='" + dir + "'\n"
                                                           "printf '%s\\n' \"$*\" >> \"$dir/args\"\n"
                                                           "case \"$1 $2\" in\n"
                                                           "'mount -u')\n" + std::string(unmount) + "\n;;\n"
                                                           "mount\\ *)\nenv > \"$dir/env\"\n" + std::string(mount) + "\n;;\n"
                                                           "info\\ *)\n" + std::string(info) + "\n;;\n"
                                                           "esac\n");
        fs::permissions(script, fs::perms::owner_all);
        env.set("PATH", (temp / "bin").string() + ":" + std::getenv("PATH"));
    }
    std::string info_path(std::string_view name) const {
        return "printf 'display name: x\\n  local path: " + (temp / name).string() + "\\n'";
    }
    static core::RemoteServer server(std::string_view address) { return *core::parse_remote_address(address); }
    static std::optional<core::Credentials> credentials() {
        return core::Credentials{.user = "me", .password = std::string(password)};
    }
    // The fake noted its process id there; the process must be gone (reaped).
    bool process_gone(std::string_view pid_file) const {
        // On a loaded machine the time limit can stop the fake before its
        // shell wrote the pid; a fake left running would still write it.
        if (!std::filesystem::exists(temp / pid_file)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return !std::filesystem::exists(temp / pid_file);
        }
        const int pid = std::atoi(read_file(temp / pid_file).c_str());
        return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
    }
};

TEST_F(FakeGio, QuestionsAreAnsweredOnStandardInputOnly) {
    install("printf 'Mounting...\\nUser:\\n'\n" // a line that ended is no question
            "printf 'User [guest]: '; read u\n"
            "printf 'Domain [WORKGROUP]: '; read d\n"
            "printf 'Pass'; sleep 0.2; printf 'word: '; read p\n" // a question split over two reads
            "printf '%s|%s|%s\\n' \"$u\" \"$d\" \"$p\" > \"$dir/answers\"",
            info_path("mnt"));
    const auto mounted = mount_remote(server("smb://Server/share"), credentials(), limits);
    ASSERT_TRUE(mounted) << mounted.error().to_message().render(core::UiLanguage{1});
    EXPECT_EQ(*mounted, std::vector<std::string>{(temp / "mnt").string()});
    EXPECT_EQ(read_file(temp / "answers"), "me||" + std::string(password) + "\n");
    const std::string args = read_file(temp / "args");
    const std::string environment = read_file(temp / "env");
    EXPECT_EQ(args, "mount smb://server/share\ninfo smb://server/share\n");
    EXPECT_NE(environment.find("\nLC_ALL=C.UTF-8\n"), std::string::npos);
    EXPECT_NE(environment.find("\nLANGUAGE=C\n"), std::string::npos);
    EXPECT_EQ(environment.find(password), std::string::npos);
    EXPECT_EQ(environment.find("s3 cret"), std::string::npos);
}

TEST_F(FakeGio, ConversationsThatEndInAnError) {
    struct Case {
        std::string_view name;
        std::string mount;
        std::optional<core::Credentials> credentials;
        RemoteError expected;
        std::chrono::milliseconds limit{5000};
    };
    constexpr std::chrono::milliseconds short_limit{400};
    const std::string note_pid = "echo $$ > \"$dir/pid\"\n";
    const Case cases[] = {
        {"asked twice", note_pid + "printf 'User: '; read u; printf 'Password: '; read p; printf 'Password: '; read q; "
                                   "echo finished > \"$dir/finished\"",
         credentials(), {RemoteError::CredentialsRejected{}}},
        {"no credentials", note_pid + "printf 'Password: '; read p; echo finished > \"$dir/finished\"", std::nullopt,
         {RemoteError::CredentialsRequired{}}},
        {"a choice", note_pid + "printf 'Choice [0]: '; read c; echo finished > \"$dir/finished\"", credentials(),
         {RemoteError::OpenFailed{"gio mount"}}},
        {"gio fails", note_pid + "printf '  gio: no route to host \\n' >&2; exit 2", credentials(),
         {RemoteError::OpenFailed{"gio: no route to host"}}},
        {"the password repeated", note_pid + "printf 'Password: '; read p; echo \"bad: $p\" >&2; exit 2", credentials(),
         {RemoteError::OpenFailed{"bad: ***"}}},
        {"gio never answers", "echo $$ > \"$dir/pid\"; exec sleep 600", credentials(),
         {RemoteError::OpenFailed{"timeout"}}, short_limit},
        {"gio never ends", "echo $$ > \"$dir/pid\"; exec >&-; exec sleep 600", credentials(),
         {RemoteError::OpenFailed{"timeout"}}, short_limit},
    };
    for (const auto& c : cases) {
        limits.mount = c.limit;
        fs::remove(temp / "finished");
        fs::remove(temp / "pid");
        install(c.mount, "exit 2");
        const auto mounted = mount_remote(server("smb://server/share"), c.credentials, limits);
        ASSERT_FALSE(mounted) << c.name;
        EXPECT_EQ(mounted.error(), c.expected) << c.name << ": " << mounted.error().to_message().render(core::UiLanguage{1});
        EXPECT_FALSE(fs::exists(temp / "finished")) << c.name; // gio was stopped, not left to go on
        EXPECT_TRUE(process_gone("pid")) << c.name;
    }
}

TEST_F(FakeGio, WhatGioInfoSaysDecides) {
    struct Case {
        std::string_view name;
        std::string mount;
        std::string info;
        std::expected<std::vector<std::string>, RemoteError> expected;
        std::chrono::milliseconds limit{5000};
    };
    const Case cases[] = {
        {"mounted already", "echo 'gio: already mounted' >&2; exit 2", info_path("mnt"),
         std::vector<std::string>{(temp / "mnt").string()}},
        {"no local path", "exit 0", "printf 'display name: x\\nlocal path: \\n'", std::vector<std::string>{}},
        {"info fails", "exit 0", "exit 1", std::vector<std::string>{}},
        {"info hangs", "exit 0", "exec sleep 600", std::vector<std::string>{}, std::chrono::milliseconds(400)},
    };
    for (const auto& c : cases) {
        limits.info = c.limit;
        install(c.mount, c.info);
        EXPECT_EQ(mount_remote(server("smb://server/share"), std::nullopt, limits), c.expected) << c.name;
    }
}

TEST_F(FakeGio, UrlsHandedToGio) {
    install("exit 0", "exit 1");
    EXPECT_EQ(mount_remote(server("smb://server"), credentials(), limits),
              std::unexpected(RemoteError{RemoteError::InvalidAddress{}}));
    EXPECT_FALSE(fs::exists(temp / "args")); // gio was not run
    ASSERT_TRUE(mount_remote(server("https://Server:8443/dav/team"), std::nullopt, limits));
    ASSERT_TRUE(mount_remote(server("http://server/My%20Docs"), std::nullopt, limits));
    ASSERT_TRUE(mount_remote(server("afp://server"), std::nullopt, limits));
    EXPECT_EQ(read_file(temp / "args"), "mount davs://server:8443/dav/team\ninfo davs://server:8443/dav/team\n"
                                        "mount dav://server/My%20Docs\ninfo dav://server/My%20Docs\n"
                                        "mount afp://server\ninfo afp://server\n");
}

TEST_F(FakeGio, LocatingKeepsFoldersAndTheirDevice) {
    temp.make_folder("mnt");
    temp.write_file("file", "x");
    install("exit 0", info_path("mnt"));
    const auto located = mount_and_locate(server("smb://server/share"), std::nullopt, limits);
    ASSERT_TRUE(located);
    struct stat st{};
    ASSERT_EQ(::stat((temp / "mnt").c_str(), &st), 0);
    EXPECT_EQ(*located, (core::MountOutcome{.folders = std::vector<std::string>{(temp / "mnt").string()},
                                            .device = static_cast<std::uint64_t>(st.st_dev)}));

    install("exit 0", info_path("file"));
    EXPECT_EQ(mount_and_locate(server("smb://server/share"), std::nullopt, limits),
              (core::MountOutcome{.folders = std::vector<std::string>{}}));
}

// The bridge shows a share a moment after gio mount ends: the folder is
// waited for within the mount's deadline, and only a folder that is still
// missing then counts as not found.
TEST_F(FakeGio, LocatingWaitsForAFolderThatAppearsAfterTheMount) {
    const std::string late = (temp / "late").string();
    install("(sleep 0.3; mkdir '" + late + "') >/dev/null 2>&1 &\nexit 0", info_path("late"));
    const auto located = mount_and_locate(server("smb://server/share"), std::nullopt, limits);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->folders, std::vector<std::string>{late});
    EXPECT_TRUE(located->device);

    limits.mount = std::chrono::milliseconds(300);
    install("exit 0", info_path("never"));
    EXPECT_EQ(mount_and_locate(server("smb://server/share"), std::nullopt, limits),
              (core::MountOutcome{.folders = std::vector<std::string>{}}));
}

TEST_F(FakeGio, Eject) {
    install("exit 0", "exit 1", "echo $$ > \"$dir/pid\"\ncase \"$3\" in\n"
                                "*fails*) printf ' gio: not mounted \\n' >&2; exit 2;;\n"
                                "*hangs*) exec sleep 600;;\nesac");
    for (const std::string_view refused : {"/", "", "//", "/media/u/../x", "/mnt/usb", "/home/me"})
        EXPECT_EQ(eject_mount(refused, limits).error().text_row, core::text::location_cannot_be_ejected) << refused;
    EXPECT_FALSE(fs::exists(temp / "args"));

    EXPECT_TRUE(eject_mount("/media/u/disk/", limits));
    EXPECT_EQ(read_file(temp / "args"), "mount -u /media/u/disk/\n");
    EXPECT_EQ(eject_mount("/run/media/u/fails", limits).error().message, "gio: not mounted");
    limits.unmount = std::chrono::milliseconds(400);
    EXPECT_EQ(eject_mount("/media/u/hangs", limits).error().message, gio_timeout_text);
    EXPECT_TRUE(process_gone("pid"));
}

// A window's whole connection: the sheet's address, the mount in the
// background with the typed credentials, the folder to open and the server
// remembered for the next time.
TEST_F(FakeGio, ConnectToServerOpensTheMountedFolderAndRemembersTheServer) {
    temp.make_folder("mnt");
    install("printf 'User: '; read u; printf 'Password: '; read p", info_path("mnt"));
    core::ConnectedPlaces places;
    const auto store = temp / "explorer" / "recent-servers.json";
    core::RemoteDialog dialog(store, places);
    const RemoteService service(limits);

    const auto request = dialog.set_address("smb://nas/media", service.guest_connection_supported());
    ASSERT_TRUE(request);
    auto result = service.mount_and_locate(request->server, credentials());
    EXPECT_EQ(dialog.finish_connect(*request, result),
              core::ConnectOutcome{core::ConnectOutcome::Open{(temp / "mnt").string()}});
    EXPECT_EQ(read_file(store), "[\"smb://nas/media\"]");
    EXPECT_EQ(core::RemoteDialog(store, places).recent_servers, std::vector<std::string>{"smb://nas/media"});
}

// The real gio against a private session bus: a server that cannot be
// mounted gives gio's own account, and nothing waits past the deadline.
class RealGio : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        const auto started = vorna::testing::run_child(
            {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
        ASSERT_EQ(started.exit_code, 0) << started.err;
        const auto line_end = started.out.find('\n');
        address_ = started.out.substr(0, line_end);
        daemon_ = std::atoi(started.out.c_str() + line_end + 1);
        ASSERT_GT(daemon_, 0);
        env.set("DBUS_SESSION_BUS_ADDRESS", address_);
    }
    void TearDown() override {
        if (daemon_ > 0) ::kill(daemon_, SIGTERM);
    }

    vorna::testing::ScopedEnv env;
    std::string address_;
    int daemon_ = -1;
};

TEST_F(RealGio, AServerThatCannotBeMountedFailsWithGiosAccount) {
    const GioLimits limits{.mount = std::chrono::seconds(20), .info = std::chrono::seconds(10)};
    const auto mounted = mount_remote(*core::parse_remote_address("smb://127.0.0.1:1/share"),
                                      core::Credentials{.user = "me", .password = std::string(password)}, limits);
    ASSERT_FALSE(mounted);
    ASSERT_TRUE(mounted.error().is<RemoteError::OpenFailed>());
    const auto& why = std::get<RemoteError::OpenFailed>(mounted.error().error).why;
    EXPECT_NE(why.find("smb://127.0.0.1:1/share"), std::string::npos) << why;
    EXPECT_EQ(why.find("s3 cret"), std::string::npos);

    const auto ejected = eject_mount("/media/" + temp.path().filename().string(), limits);
    ASSERT_FALSE(ejected);
    EXPECT_FALSE(ejected.error().display_text().empty());
}

} // namespace
} // namespace vorna::platform

