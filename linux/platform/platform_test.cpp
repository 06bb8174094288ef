#include "linux/platform/platform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "linux/log/log.h"
#include "linux/platform/restart.h"
#include "test_support/temp_folder.h"
#include "test_support/patience.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using Result = std::expected<void, kelv::Error>;

constexpr WindowingModes all_modes{WindowingModes::wayland | WindowingModes::x11 | WindowingModes::headless};
constexpr WindowingModes headless_only{WindowingModes::headless};

// A windowed client without a server behind it.
struct FakeDisplayClient : DisplayClient {
    kelv::DisplayEnvironment environment;
    bool windows_open = false;
    bool has_open_windows() const override { return windows_open; }
    kelv::DisplayEnvironment display_environment() const override { return environment; }
    std::string keyboard_layout_name() const override { return "Russian"; }
    std::optional<std::uint32_t> focused_window;
    DialogParent dialog_parent() const override {
        if (!focused_window) {
            return DialogParent::ready(std::optional<WindowIdentifier>());
        }
        return DialogParent::ready(std::optional<WindowIdentifier>(X11WindowIdentifier{*focused_window}));
    }
};

// Runs the platform with a launch callback; the loop stops once `done` says so.
void run_until(LinuxPlatform& platform, std::move_only_function<void()> launch) {
    platform.set_startup_display_mode(kelv::DisplayModeHeadless{});
    platform.run(std::move(launch));
}

TEST(PlatformRunTest, QuitFromAMainThreadTaskEndsTheLoopAndCallsTheQuitCallbackOnce) {
    LinuxPlatform platform(all_modes);
    std::vector<std::string> seen;
    platform.on_quit([&] { seen.push_back("quit callback"); });
    run_until(platform, [&] {
        seen.push_back("launch");
        platform.foreground_executor().post([&] {
            seen.push_back("task");
            platform.quit();
        });
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"launch", "task", "quit callback"}));
}

TEST(PlatformRunTest, EveryQuitCallbackRunsOnceInTheOrderGiven) {
    LinuxPlatform platform(all_modes);
    std::vector<std::string> seen;
    platform.on_quit([&] { seen.push_back("first"); });
    platform.on_quit([&] { seen.push_back("second"); });
    run_until(platform, [&] { platform.foreground_executor().post([&] { platform.quit(); }); });
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"})) << "a second user must not replace the first";
}

TEST(PlatformRunTest, QuitDuringTheLaunchCallbackIsHonoured) {
    LinuxPlatform platform(all_modes);
    int quit_calls = 0;
    platform.on_quit([&] { ++quit_calls; });
    bool loop_kept_turning = false;
    run_until(platform, [&] {
        platform.quit();
        // Should the quit be lost, this ends the run instead of hanging the test.
        platform.foreground_executor()
            .spawn([&]() -> kelv::Task<void> {
                co_await platform.foreground_executor().timer(2s);
                loop_kept_turning = true;
                platform.quit();
            })
            .detach();
    });
    EXPECT_FALSE(loop_kept_turning);
    EXPECT_EQ(quit_calls, 1);
}

TEST(PlatformRunTest, DelayedAndBackgroundWorkComesBackToTheMainThread) {
    LinuxPlatform platform(all_modes);
    auto dispatcher = platform.dispatcher();
    bool on_main = false;
    run_until(platform, [&] {
        platform.foreground_executor()
            .spawn([&]() -> kelv::Task<void> {
                co_await platform.foreground_executor().timer(5ms);
                auto value = co_await platform.background_executor().spawn([] { return 42; });
                on_main = value == 42 && dispatcher->is_main_thread();
                platform.quit();
            })
            .detach();
    });
    EXPECT_TRUE(on_main);
}

TEST(PlatformTest, HeadlessAnswersOfThePlatform) {
    LinuxPlatform platform(all_modes);
    EXPECT_EQ(platform.display_backend_name(), "headless");
    EXPECT_TRUE(std::holds_alternative<kelv::DisplayModeHeadless>(platform.display_mode()));
    EXPECT_TRUE(platform.displays().empty());
    EXPECT_EQ(platform.primary_display(), nullptr);
    EXPECT_EQ(platform.keyboard_layout()->id(), "unknown");
    EXPECT_EQ(platform.keyboard_layout()->name(), "unknown");
    EXPECT_EQ(platform.button_layout(), kelv::WindowButtonLayout{});
    EXPECT_EQ(platform.text_scaling_factor(), 1.0f);
    EXPECT_TRUE(platform.is_cursor_visible());
    EXPECT_TRUE(platform.menus().empty());
    auto parent = platform.client().dialog_parent();
    ASSERT_TRUE(parent.is_ready());
    EXPECT_EQ(parent.get(), std::nullopt);
    kelv::Keystroke stroke{"a", "A", {.shift = true}};
    EXPECT_EQ(platform.keyboard_mapper()->map_keystroke(stroke), stroke);
    EXPECT_EQ(platform.path_for_auxiliary_executable("x").error().message,
              "Platform<LinuxPlatform>::path_for_auxiliary_executable is not implemented yet");
    auto capture = platform.screen_capture_sources();
    EXPECT_EQ((*capture.try_recv())->error().message, "kelv was compiled without the screen-capture feature");

    platform.set_menus({kelv::Menu{"File", {}, false}});
    auto copy = platform.menus();
    platform.set_menus({});
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].name, "File");
}

TEST(PlatformTest, HeadlessWindowKeepsWhatItIsGiven) {
    LinuxPlatform platform(all_modes);
    auto opened = platform.open_window(kelv::WindowId{1}, kelv::WindowParams{.bounds = {{10, 20}, {800, 600}}});
    ASSERT_TRUE(opened);
    auto& window = **opened;
    EXPECT_EQ(window.bounds(), (kelv::Bounds{{10, 20}, {800, 600}}));
    EXPECT_EQ(window.content_size(), (kelv::Size{800, 600}));
    EXPECT_EQ(window.scale_factor(), 1.0f);
    EXPECT_EQ(window.appearance(), kelv::WindowAppearance::dark);
    EXPECT_EQ(window.window_decorations().kind, kelv::WindowDecorations::Kind::server);
    EXPECT_EQ(window.window_controls(), kelv::WindowControls{});
    EXPECT_TRUE(window.show());

    window.resize({1024, 768});
    EXPECT_EQ(window.bounds(), (kelv::Bounds{{10, 20}, {1024, 768}}));
    EXPECT_EQ(window.window_bounds().state, kelv::WindowBounds::State::windowed);

    EXPECT_EQ(window.title(), "");
    window.set_title("Vorna");
    EXPECT_EQ(window.title(), "Vorna");

    window.toggle_fullscreen();
    EXPECT_TRUE(window.is_fullscreen());
    window.toggle_fullscreen();
    EXPECT_FALSE(window.is_fullscreen());

    struct Handler : kelv::TextInputHandler {
        std::optional<kelv::TextRange> selected_text_range() override { return {}; }
        std::optional<kelv::TextRange> marked_text_range() override { return {}; }
        std::optional<std::string> text_for_range(kelv::TextRange) override { return {}; }
        void replace_text_in_range(std::optional<kelv::TextRange>, std::string_view) override {}
        void replace_and_mark_text_in_range(std::optional<kelv::TextRange>, std::string_view,
                                            std::optional<kelv::TextRange>) override {}
        void unmark_text() override {}
        std::optional<kelv::Bounds> bounds_for_range(kelv::TextRange) override { return {}; }
    };
    window.set_input_handler(std::make_unique<Handler>());
    EXPECT_NE(window.take_input_handler(), nullptr);
    EXPECT_EQ(window.take_input_handler(), nullptr);

    EXPECT_TRUE(platform.client().has_open_windows());
    opened->reset();
    EXPECT_FALSE(platform.client().has_open_windows());
}

// Requests a mode from inside the running loop and returns what the task finished with.
Result request_while_running(LinuxPlatform& platform, kelv::DisplayModeRequest request,
                             std::move_only_function<void()> after_request = nullptr) {
    Result result = std::unexpected(kelv::Error{"never finished", {}});
    run_until(platform, [&] {
        platform.foreground_executor()
            .spawn([&]() -> kelv::Task<void> {
                auto task = platform.request_display_mode(request);
                if (after_request) {
                    after_request();
                }
                result = co_await task;
                platform.quit();
            })
            .detach();
    });
    return result;
}

kelv::DisplayModeRequest windowed(std::optional<std::string> wayland, std::optional<std::string> x11) {
    return kelv::DisplayModeWindowed{{std::move(wayland), std::move(x11), std::nullopt, std::nullopt, std::nullopt}};
}

TEST(DisplayModeTest, RefusedRequestsLeaveThePlatformAsItWas) {
    struct Case {
        WindowingModes modes;
        kelv::DisplayModeRequest request;
        std::string error;
    };
    const Case cases[] = {
        {all_modes, kelv::DisplayModeHeadless{}, "already headless"},
        {headless_only, windowed(std::nullopt, ":1"),
         "the environment names no display server that WindowingModes(HEADLESS) allows"},
        {all_modes, windowed("", ""),
         "the environment names no display server that WindowingModes(WAYLAND | X11 | HEADLESS) allows"},
        {WindowingModes{WindowingModes::x11}, kelv::DisplayModeHeadless{},
         "WindowingModes(X11) does not allow headless mode"},
    };
    for (const auto& c : cases) {
        LinuxPlatform platform(all_modes);
        LinuxPlatform* target = &platform;
        std::optional<LinuxPlatform> other;
        if (c.modes.bits != all_modes.bits) {
            other.emplace(c.modes);
            target = &*other;
        }
        auto task = target->request_display_mode(c.request);
        ASSERT_TRUE(task.is_ready());
        auto result = task.get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.error);
        EXPECT_EQ(target->display_backend_name(), "headless");
    }
}

TEST(DisplayModeTest, SwitchesToAWindowedClientAndBackAnnouncingEachChange) {
    // Declared first: the platform announces its last change when it goes.
    std::vector<std::string> announced;
    std::vector<std::string> connected;
    LinuxPlatform platform(all_modes);
    auto fake = std::make_shared<FakeDisplayClient>();
    platform.set_display_connector([&](bool use_x11, const kelv::DisplayEnvironment& environment, StartupHandover handover)
                                       -> std::expected<LinuxClient, kelv::Error> {
        connected.push_back(use_x11 ? "x11" : "wayland");
        EXPECT_FALSE(handover.activation_token);
        EXPECT_FALSE(handover.wayland_socket);
        fake->environment = environment;
        return LinuxClient{use_x11 ? ClientKind::x11 : ClientKind::wayland, nullptr, fake};
    });
    platform.on_keyboard_layout_changed([&] { announced.push_back("layout"); });
    platform.on_displays_changed([&] { announced.push_back("displays"); });

    // An empty WAYLAND_DISPLAY names nothing, so X11 is chosen.
    auto result = request_while_running(platform, windowed("", ":1"));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(connected, std::vector<std::string>{"x11"});
    EXPECT_EQ(announced, (std::vector<std::string>{"layout", "displays"}));
    EXPECT_EQ(platform.display_backend_name(), "X11");
    EXPECT_EQ(platform.keyboard_layout()->name(), "Russian");
    auto mode = platform.display_mode();
    ASSERT_TRUE(std::holds_alternative<kelv::DisplayModeWindowed>(mode));
    EXPECT_EQ(std::get<kelv::DisplayModeWindowed>(mode).environment.display, ":1");
    EXPECT_EQ(platform.client().dialog_parent().get(), std::nullopt);
    fake->focused_window = 0x1c00007;
    EXPECT_EQ(platform.client().dialog_parent().get(), WindowIdentifier(X11WindowIdentifier{0x1c00007}));

    auto refused = platform.request_display_mode(windowed("wayland-0", std::nullopt));
    EXPECT_EQ(refused.get().error().message, "already windowed (X11); switch to headless mode first");

}

TEST(DisplayModeTest, WindowOpenedBeforeTheStepOrAFailedConnectionKeepTheClient) {
    LinuxPlatform platform(all_modes);
    std::unique_ptr<kelv::PlatformWindow> window;
    auto result = request_while_running(platform, windowed("wayland-0", std::nullopt), [&] {
        window = std::move(*platform.open_window(kelv::WindowId{1}, {}));
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "a window was opened while switching display modes");
    EXPECT_EQ(platform.display_backend_name(), "headless");
    window.reset();

    LinuxPlatform second(all_modes);
    second.set_display_connector([](bool, const kelv::DisplayEnvironment&, StartupHandover)
                                     -> std::expected<LinuxClient, kelv::Error> {
        return std::unexpected(kelv::Error{"failed to connect", {"no such socket"}});
    });
    result = request_while_running(second, windowed("wayland-0", std::nullopt), [&] {
        auto again = second.request_display_mode(windowed("wayland-0", std::nullopt));
        EXPECT_EQ(again.get().error().message, "a display mode transition is already in progress");
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().chain(), "failed to connect: no such socket");
    EXPECT_EQ(second.display_backend_name(), "headless");
}

TEST(DisplayModeTest, CallbackThatReplacesItselfWhileAnnouncedKeepsTheReplacement) {
    std::vector<std::string> calls;
    LinuxPlatform platform(all_modes);
    platform.on_displays_changed([&] {
        calls.push_back("first");
        platform.on_displays_changed([&] { calls.push_back("second"); });
    });
    platform.set_client(LinuxClient::new_headless());
    platform.set_client(LinuxClient::new_headless());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
}

TEST(PlatformEntryTest, ModesAndTheirTextForm) {
    EXPECT_EQ(windowing_modes_for(true, false).text(), "WindowingModes(HEADLESS)");
    EXPECT_EQ(windowing_modes_for(false, true).text(), "WindowingModes(HEADLESS)");
    EXPECT_EQ(windowing_modes_for(false, false).text(), "WindowingModes(WAYLAND | X11 | HEADLESS)");
    EXPECT_EQ(choose_display_server(all_modes, {"wayland-0", ":0"}), DisplayServer::wayland);
    EXPECT_EQ(choose_display_server(all_modes, {"", ":0"}), DisplayServer::x11);
    EXPECT_EQ(choose_display_server(WindowingModes{WindowingModes::x11}, {"wayland-0", std::nullopt}), std::nullopt);
}

TEST(PlatformEntryTest, StartupVariablesAreTakenOutOfTheEnvironment) {
    struct Case {
        const char* socket;
        bool descriptor;
        const char* logged;
    };
    const int fd = ::dup(2);
    const std::string open_fd = "+" + std::to_string(fd);
    const Case cases[] = {
        {open_fd.c_str(), true, nullptr},
        {"", false, "ignoring WAYLAND_SOCKET=\"\", which is not a file descriptor"},
        {"-1", false, "ignoring WAYLAND_SOCKET=\"-1\", which is not a file descriptor"},
        {"7 ", false, "ignoring WAYLAND_SOCKET=\"7 \", which is not a file descriptor"},
        {"abc", false, "ignoring WAYLAND_SOCKET=\"abc\", which is not a file descriptor"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> logged;
        auto previous = set_log_sink([&](LogLevel, std::string_view, std::string_view message) {
            logged.emplace_back(message);
        });
        ::setenv("WAYLAND_SOCKET", c.socket, 1);
        ::setenv("XDG_ACTIVATION_TOKEN", "", 1);
        LinuxPlatform platform(all_modes);
        set_log_sink(previous);
        EXPECT_EQ(std::getenv("WAYLAND_SOCKET"), nullptr) << c.socket;
        EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
        auto handover = platform.take_startup_handover();
        EXPECT_FALSE(handover.activation_token);
        EXPECT_EQ(static_cast<bool>(handover.wayland_socket), c.descriptor) << c.socket;
        if (c.logged) {
            EXPECT_EQ(logged, std::vector<std::string>{c.logged});
        }
        EXPECT_FALSE(platform.take_startup_handover().wayland_socket) << "taken once";
    }
}

using RestartTest = vorna::testing::TempFolderTest;

TEST_F(RestartTest, RelauncherStartsTheProgramOnceTheOldProcessHasEnded) {
    EXPECT_EQ(relauncher_script.size(), 177u);
    // A child stands in for the running program; the relauncher waits for it.
    const pid_t waited = ::fork();
    if (waited == 0) {
        ::usleep(200'000);
        ::_exit(0);
    }
    const auto marker = temp / "made it";
    const std::string odd_argument = (temp / "a b;$(echo x)").string();
    ASSERT_TRUE(spawn_relauncher(waited, "/usr/bin/touch", {marker.string(), odd_argument}));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "started before the old process ended";
    int status = 0;
    ::waitpid(waited, &status, 0);
    const auto limit = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (!std::filesystem::exists(odd_argument) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_TRUE(std::filesystem::exists(odd_argument)) << "arguments reach the program unchanged";
}

} // namespace
} // namespace kelv::linux_platform
