#include "linux/portal/opening.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "linux/platform/platform.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "testing/dbus_services.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::FakeService;
using vorna::testing::read_file;

TEST(CheckUriTest, ASchemeBeforeTheFirstColonIsNeeded) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"https://example.com", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"", "URI cannot be empty"},
        {":x", "URI must contain a scheme (e.g., file:, http:)"},
        {"x", "URI must contain a scheme (e.g., file:, http:)"},
        {"example.com", "URI must contain a scheme (e.g., file:, http:)"},
    };
    for (const auto& [text, failure] : cases) {
        auto checked = check_uri(text);
        EXPECT_EQ(checked ? std::nullopt : std::optional<std::string>(checked.error()), failure) << text;
    }
}

TEST(ChildEnvironmentTest, TheClientsDisplayReplacesOursAndATokenIsAddedOnlyWhenGiven) {
    vorna::testing::ScopedEnv env;
    env.set("WAYLAND_DISPLAY", "wayland-9").set("DISPLAY", ":9").set("XDG_RUNTIME_DIR", "/run/ours");
    const kelv::DisplayEnvironment x11{.display = ":1", .xdg_runtime_dir = "/run/user/1"};
    auto has = [](const std::vector<std::string>& environment, std::string_view prefix) {
        return std::ranges::count_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
    };
    const auto child = child_environment(x11, std::nullopt);
    EXPECT_EQ(has(child, "WAYLAND_DISPLAY="), 0);
    EXPECT_EQ(has(child, "DISPLAY=:1"), 1);
    EXPECT_EQ(has(child, "DISPLAY="), 1);
    EXPECT_EQ(has(child, "XDG_RUNTIME_DIR=/run/user/1"), 1);
    EXPECT_EQ(has(child, "XDG_ACTIVATION_TOKEN="), 0);

    const auto with_token = child_environment(std::nullopt, "token-1");
    EXPECT_EQ(has(with_token, "DISPLAY=:9"), 1);
    EXPECT_EQ(has(with_token, "XDG_ACTIVATION_TOKEN=token-1"), 1);
}

// The six opener programs, first on PATH, each recording its arguments (and
// DISPLAY) and exiting with the status the test chose.
class FakeOpenersTest : public vorna::testing::TempFolderTest {
protected:
    void install(std::map<std::string, int> statuses) {
        for (const char* name : {"xdg-open", "gio", "gnome-open", "kde-open6", "kde-open5", "kde-open"}) {
            const int status = statuses.contains(name) ? statuses.at(name) : 1;
            const auto script = temp.write_file(
                std::string("bin/") + name,
                "#!/bin/sh\nprintf '%s\\n' \"" + std::string(name) + " $* DISPLAY=$DISPLAY\" >> '" +
                    (temp / "calls").string() + "'\nexit " + std::to_string(status) + "\n");
            ::chmod(script.c_str(), 0755);
        }
        env.set("PATH", (temp / "bin").string() + ":" + std::getenv("PATH"));
    }
    std::string calls() const { return read_file(temp / "calls"); }
    bool wait_for_calls(std::size_t lines) const {
        for (int i = 0; i < 500; ++i) {
            if (static_cast<std::size_t>(std::ranges::count(calls(), '\n')) >= lines) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    vorna::testing::ScopedEnv env;
    vorna::testing::SharedLog log;
};

TEST_F(FakeOpenersTest, OpenersRunInOrderUntilOneSucceeds) {
    const kelv::DisplayEnvironment x11{.display = ":3"};
    install({{"xdg-open", 4}, {"gio", 0}});
    EXPECT_TRUE(run_opener_commands("https://example.com", std::nullopt, x11));
    EXPECT_EQ(calls(), "xdg-open https://example.com DISPLAY=:3\ngio open https://example.com DISPLAY=:3\n");
    EXPECT_TRUE(log.contains("ERROR kelv_linux::linux::platform Command xdg-open exited with status: 4"));
}

// The program ignores SIGPIPE; a program it opens must not inherit that.
TEST_F(FakeOpenersTest, AnOpenedProgramStartsWithTheDefaultSigpipe) {
    const auto script = temp.write_file("bin/xdg-open", "#!/bin/sh\nsed -n 's/^SigIgn:\\t//p' /proc/$$/status > '" +
                                                            (temp / "ignored").string() + "'\n");
    ::chmod(script.c_str(), 0755);
    env.set("PATH", (temp / "bin").string() + ":" + std::getenv("PATH"));
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    const bool opened = run_opener_commands("https://example.com", std::nullopt, std::nullopt);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_TRUE(opened);
    const std::uint64_t ignored = std::stoull(read_file(temp / "ignored"), nullptr, 16);
    EXPECT_EQ(ignored & (std::uint64_t{1} << (SIGPIPE - 1)), 0u) << read_file(temp / "ignored");
}

TEST_F(FakeOpenersTest, ATextThatWouldReadAsAnOptionReachesNoOpener) {
    install({{"xdg-open", 0}, {"gio", 0}});
    EXPECT_FALSE(run_opener_commands("--help:x", std::nullopt, std::nullopt));
    EXPECT_EQ(calls(), "");
}

TEST_F(FakeOpenersTest, WhenEveryOpenerFailsThePortalOpensTheUrl) {
    vorna::testing::PrivateBuses buses;
    ASSERT_TRUE(buses.ok());
    install({});
    struct Portal : FakeService {
        std::mutex mutex;
        std::vector<std::string> uris;
        std::unique_ptr<sdbus::IObject> object;
        Portal() : FakeService(BusKind::session) {
            on_bus([this](sdbus::IConnection& connection) {
                object = sdbus::createObject(connection, "/org/freedesktop/portal/desktop");
                object->registerMethod("OpenURI").onInterface("org.freedesktop.portal.OpenURI").implementedAs(
                    [this](std::string, std::string uri, std::map<std::string, sdbus::Variant>) {
                        std::lock_guard lock(mutex);
                        uris.push_back(uri);
                        return sdbus::ObjectPath("/org/freedesktop/portal/desktop/request/x/y");
                    });
                object->finishRegistration();
                connection.requestName("org.freedesktop.portal.Desktop");
            });
            on_disconnect([this] { object.reset(); });
        }
        ~Portal() override { stop(); }
        std::vector<std::string> seen() {
            std::lock_guard lock(mutex);
            return uris;
        }
    } portal;
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    spawn_open_uri(platform.background_executor(), "https://example.com/page", std::nullopt,
                   kelv::DisplayEnvironment{.display = ":3"});
    for (int i = 0; i < 500 && portal.seen().empty(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(portal.seen(), (std::vector<std::string>{"https://example.com/page"}));
    EXPECT_EQ(std::ranges::count(calls(), '\n'), 6);
    EXPECT_NE(calls().find("kde-open -- https://example.com/page"), std::string::npos);
}

TEST_F(FakeOpenersTest, RevealingWithoutAPortalOpensTheFolderOrTheFilesFolder) {
    vorna::testing::PrivateBuses buses; // no portal: OpenDirectory fails
    ASSERT_TRUE(buses.ok());
    install({{"xdg-open", 0}});
    const auto folder = temp.make_folder("-folder");
    const auto file = temp.write_file("-folder/file.txt", "x");
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    const kelv::DisplayEnvironment x11{.display = ":3"};
    spawn_reveal_path(platform.background_executor(), folder, std::nullopt, x11);
    ASSERT_TRUE(wait_for_calls(1));
    spawn_reveal_path(platform.background_executor(), file, std::nullopt, x11);
    ASSERT_TRUE(wait_for_calls(2));
    spawn_reveal_path(platform.background_executor(), temp / "missing", std::nullopt, x11);
    for (int i = 0; i < 200 && !log.contains("missing"); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(calls(), "xdg-open " + folder.string() + " DISPLAY=:3\nxdg-open " + folder.string() + " DISPLAY=:3\n");
    EXPECT_TRUE(log.contains("Failed to open with dbus: "));
    EXPECT_TRUE(log.contains("missing"));
}

TEST_F(FakeOpenersTest, HeadlessOpenWithSystemRunsXdgOpenWithAnAbsolutePathAndOurDisplay) {
    install({{"xdg-open", 0}});
    env.set("DISPLAY", ":7");
    const auto folder = temp.make_folder("work");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        platform.open_with_system("-report.pdf");
        platform.open_url("https://example.com"); // headless: nothing
        co_await vorna::testing::wait_for(platform.foreground_executor(), [&] { return !calls().empty(); });
        co_await platform.foreground_executor().timer(200ms);
    });
    std::filesystem::current_path(previous);
    EXPECT_EQ(calls(), "xdg-open " + (folder / "-report.pdf").string() + " DISPLAY=:7\n");
}

// An opener task still trying the openers when the program exits (it runs
// on a detached worker) must find the list of openers whole: the program
// exits once the first opener has started, and that opener waits until the
// exit handler below, which runs after the list's destructor would have,
// opens its gate; the task then goes on to the next opener while the handler
// waits for it. Run in a fresh process of this binary, so that the handler is
// registered before the list first exists.
TEST(OpenersAtExit, AnOpenerTaskOutlivingMainFindsTheOpenersWhole) {
    if (const char* folder = std::getenv("VORNA_TEST_OPENERS_EXIT")) {
        static const std::string gate = std::string(folder) + "/gate";
        static auto* thread = new std::thread;
        std::atexit([] {
            const int fd = ::open(gate.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(fd, "go\n", 3);
                ::close(fd);
            }
            thread->join();
        });
        *thread = std::thread([] {
            const bool opened = run_opener_commands("https://example.com", std::nullopt, std::nullopt);
            std::printf("opened: %s\n", opened ? "yes" : "no");
            std::fflush(stdout);
        });
        const int started = ::open((std::string(folder) + "/started").c_str(), O_RDONLY | O_CLOEXEC);
        char line[8];
        [[maybe_unused]] const ssize_t got = ::read(started, line, sizeof line);
        ::close(started);
        std::exit(0);
    }
    const vorna::testing::TempFolder temp;
    for (const auto& [name, body] : {std::pair<std::string, std::string>{"xdg-open", "echo up > '" + (temp / "started").string() + "'\nread line < '" +
                                                                                 (temp / "gate").string() + "'\nexit 1"},
                                     {"gio", "echo \"gio $*\" > '" + (temp / "calls").string() + "'"}}) {
        ::chmod(temp.write_file("bin/" + name, "#!/bin/sh\n" + body + "\n").c_str(), 0755);
    }
    ASSERT_EQ(::mkfifo((temp / "started").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((temp / "gate").c_str(), 0600), 0);
    const auto child = vorna::testing::run_child(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=OpenersAtExit.*"},
        {.extra_environment = {"VORNA_TEST_OPENERS_EXIT=" + temp.path().string(),
                               "PATH=" + (temp / "bin").string() + ":" + std::getenv("PATH")}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("opened: yes"), std::string::npos) << child.out << child.err;
    EXPECT_EQ(read_file(temp / "calls"), "gio open https://example.com\n");
}

} // namespace
} // namespace kelv::linux_platform
