// A kelv app in real windows on Xvfb: what it draws is what the server
// shows, resizes and closes come from outside as a window manager sends
// them, and input arrives through xdotool's XTEST events.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

#include "kelv/element/media.h"
#include "test_support/temp_folder.h"
#include "linux/platform/file_url.h"
#include "testing/x11_app.h"
#include "testing/x11_selection_peers.h"
#include "testing/xdnd_peers.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::pause;
using vorna::testing::run_x11_app;
using vorna::testing::wait_until;
using vorna::testing::x11_window;
using vorna::testing::xdotool;

class X11WindowTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768}); }
    static std::string id_text(kelv::App& app, kelv::WindowId id) {
        return std::to_string(x11_window(app, id).x_window());
    }
};

constexpr std::uint32_t red = 0xd02020;
constexpr std::uint32_t blue = 0x2040c0;

constexpr std::uint32_t green = 0x20a040;

// Two halves of known colours, whatever the size; the right one green while
// `right_green` is set.
bool right_green = false;
kelv::AnyElement two_halves() {
    return kelv::div()
        .id("root")
        .size_full()
        .flex_row()
        .child(kelv::div().id("left").w(kelv::relative(0.5f)).h_full().bg(kelv::rgb(red)))
        .child(kelv::div().id("right").w(kelv::relative(0.5f)).h_full().bg(kelv::rgb(right_green ? green : blue)));
}

kelv::WindowOptions window_at(float width, float height, kelv::WindowKind kind = kelv::WindowKind::normal,
                              std::optional<kelv::WindowId> parent = std::nullopt) {
    return {.params = {.bounds = {{40, 30}, {width, height}}, .title = std::string("kelv test"), .kind = kind,
                       .parent = parent}};
}

std::expected<kelv::WindowId, kelv::Error> open_view(kelv::App& app, kelv::WindowOptions options,
                                                     std::function<kelv::AnyElement()> view) {
    return app.open_window(std::move(options), [view = std::move(view)](kelv::Window&, kelv::App&) {
        return [view](kelv::Window&, kelv::App&) { return view(); };
    });
}

// Every pixel the server shows equals the frame kelv painted.
::testing::AssertionResult server_shows_frame(const std::string& display, kelv::App& app, kelv::WindowId id) {
    auto* window = app.window(id);
    auto grabbed = vorna::testing::grab_window(display, x11_window(app, id).x_window());
    if (!grabbed) {
        return ::testing::AssertionFailure() << grabbed.error();
    }
    if (grabbed->width != window->frame_width() || grabbed->height != window->frame_height()) {
        return ::testing::AssertionFailure() << "server " << grabbed->width << "x" << grabbed->height << ", frame "
                                             << window->frame_width() << "x" << window->frame_height();
    }
    const auto pixels = window->frame_pixels();
    const auto stride = pixels.size() / static_cast<std::size_t>(window->frame_height());
    for (int y = 0; y < grabbed->height; ++y) {
        for (int x = 0; x < grabbed->width; ++x) {
            const std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4];
            const std::uint32_t painted =
                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
            if (grabbed->rgb(x, y) != painted) {
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": server " << std::hex
                                                     << grabbed->rgb(x, y) << ", frame " << painted;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(X11WindowTest, DrawsResizesAndClosesOnlyWhenAllowed) {
    for (const bool shm : {true, false}) {
        SCOPED_TRACE(shm ? "MIT-SHM" : "PutImage");
        run_x11_app(
            display(),
            [&](kelv::App& app) -> kelv::Task<void> {
                auto id = open_view(app, window_at(200, 100), two_halves);
                EXPECT_TRUE(id) << (id ? "" : id.error().chain());
                if (!id) co_return;
                EXPECT_EQ(app.platform().display_backend_name(), "X11");
                auto& window = x11_window(app, *id);
                EXPECT_EQ(window.presenter_path(), shm ? ShmPresenter::Path::shm : ShmPresenter::Path::put_image);
                EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
                EXPECT_TRUE(server_shows_frame(display(), app, *id));
                // Painted in the image the server reads: no frame-sized copy of its own.
                EXPECT_EQ(app.window(*id)->frame_pixels().data(), window.presented_image());
                auto grabbed = vorna::testing::grab_window(display(), window.x_window());
                EXPECT_TRUE(grabbed && grabbed->rgb(50, 50) == red && grabbed->rgb(150, 50) == blue);

                // A frame that paints only the half that changed, over the frame before in place.
                right_green = true;
                const int drawn = app.window(*id)->frames_drawn();
                app.window(*id)->refresh();
                EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > drawn; }));
                EXPECT_TRUE(server_shows_frame(display(), app, *id));
                grabbed = vorna::testing::grab_window(display(), window.x_window());
                EXPECT_TRUE(grabbed && grabbed->rgb(50, 50) == red && grabbed->rgb(150, 50) == green);
                right_green = false;

                // A resize from outside, as a window manager makes it.
                EXPECT_TRUE(xdotool(display(), {"windowsize", id_text(app, *id), "300", "150"}));
                EXPECT_TRUE(co_await wait_until(app, [&] {
                    return app.window(*id)->viewport_size() == kelv::Size{300, 150} &&
                           app.window(*id)->frame_width() == 300 && app.window(*id)->frame_height() == 150;
                }));
                co_await pause(app, 50ms);
                EXPECT_TRUE(server_shows_frame(display(), app, *id));
                EXPECT_EQ(app.window(*id)->frame_pixels().data(), window.presented_image()) << "a larger image";
                grabbed = vorna::testing::grab_window(display(), window.x_window());
                EXPECT_TRUE(grabbed && grabbed->rgb(50, 50) == red && grabbed->rgb(250, 50) == blue);

                // Asked to close, the window stays while the app says no.
                bool allow = false;
                int asked = 0;
                window.on_should_close([&] {
                    ++asked;
                    return allow;
                });
                const auto x_window = window.x_window();
                EXPECT_TRUE(vorna::testing::send_delete_window(display(), x_window));
                EXPECT_TRUE(co_await wait_until(app, [&] { return asked == 1; }));
                co_await pause(app, 50ms);
                EXPECT_EQ(app.windows().size(), 1u);
                allow = true;
                EXPECT_TRUE(vorna::testing::send_delete_window(display(), x_window));
                EXPECT_TRUE(co_await wait_until(app, [&] { return app.windows().empty(); }));
                auto shown = vorna::testing::mapped_top_level_windows(display());
                EXPECT_TRUE(shown && shown->empty()) << "the X window is gone too";
            },
            {.allow_shm = shm});
    }
}

// An idle window does not wake the program: its frame timer ends once no
// frame is wanted, and the framework's next ask draws and starts it again.
TEST_F(X11WindowTest, AnIdleWindowStopsItsFrameTimerUntilItIsAskedToDraw) {
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(200, 100), two_halves);
        EXPECT_TRUE(id) << (id ? "" : id.error().chain());
        if (!id) co_return;
        auto& window = x11_window(app, *id);
        const auto timer_running = [&] {
            auto client = window.state()->client.lock();
            return client && client->refresh_timer_running(window.x_window());
        };
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0 && !timer_running(); }));
        const auto drawn = app.window(*id)->frames_drawn();
        co_await pause(app, 50ms);
        EXPECT_EQ(app.window(*id)->frames_drawn(), drawn) << "nothing changed, nothing drawn";

        app.window(*id)->refresh();
        EXPECT_TRUE(timer_running());
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() == drawn + 1 && !timer_running(); }));
    });
}

struct Save : kelv::ActionBase<Save> {
    static constexpr std::string_view action_name = "test::Save";
};

TEST_F(X11WindowTest, KeysReachBindingsAndKeyListeners) {
    int saves = 0;
    std::vector<std::string> keys;
    std::vector<std::optional<std::string>> typed;
    kelv::FocusHandle focus;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        app.register_action<Save>();
        app.bind_keys({kelv::KeyBinding::make("ctrl-s", Save{})});
        app.on_action<Save>([&](const Save&, kelv::App&) { ++saves; });
        auto id = open_view(app, window_at(200, 100), [&] {
            return kelv::div().id("root").size_full().track_focus(focus).on_key_down(
                [&](const kelv::KeyDownEvent& e, kelv::Window&, kelv::App&) {
                    keys.push_back(e.keystroke.text());
                    typed.push_back(e.keystroke.key_char);
                });
        });
        if (!id) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
        focus.focus(*app.window(*id));
        EXPECT_TRUE(xdotool(display(), {"windowfocus", "--sync", id_text(app, *id)}));
        EXPECT_TRUE(xdotool(display(), {"key", "--delay", "30", "ctrl+s", "a", "shift+a", "Return", "F5", "Shift_L",
                                        "ctrl+shift+Left"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return keys.size() >= 5; }));
        co_await pause(app, 100ms);
    });
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "shift-a", "enter", "f5", "ctrl-shift-left"}))
        << "Shift alone gives no key event";
    ASSERT_GE(typed.size(), 2u);
    EXPECT_EQ(typed[0], "a");
    EXPECT_EQ(typed[1], "A");
}

TEST_F(X11WindowTest, ClicksCountAndTheWheelScrollsSidewaysWithShift) {
    std::vector<int> counts;
    bool slow_press = false;
    std::vector<kelv::Point> scrolls;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(200, 100), [&] {
            return kelv::div()
                .id("root")
                .size_full()
                .on_mouse_down(kelv::MouseButton::left,
                               [&](const kelv::MouseDownEvent& e, kelv::Window&, kelv::App&) {
                                   counts.push_back(e.click_count);
                                   // A busy program: the second press waits behind this one.
                                   if (std::exchange(slow_press, false)) std::this_thread::sleep_for(600ms);
                               })
                .on_scroll_wheel([&](const kelv::ScrollWheelEvent& e, kelv::Window&, kelv::App&) {
                    scrolls.push_back(e.delta.delta);
                });
        });
        if (!id) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *id), "50", "50"}));
        EXPECT_TRUE(xdotool(display(), {"click", "--repeat", "3", "--delay", "60", "1"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return counts.size() == 3; }));
        // The pointer is over the window, yet this backend keeps no hover value to answer with.
        EXPECT_FALSE(x11_window(app, *id).is_hovered());
        co_await pause(app, 450ms);
        EXPECT_TRUE(xdotool(display(), {"click", "1"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return counts.size() == 4; }));

        EXPECT_TRUE(xdotool(display(), {"click", "4"}));
        EXPECT_TRUE(xdotool(display(), {"keydown", "shift", "click", "4", "keyup", "shift"}));
        EXPECT_TRUE(xdotool(display(), {"click", "5"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return scrolls.size() == 3; }));

        // A double click stays one though the program handles its second press late.
        co_await pause(app, 450ms);
        slow_press = true;
        EXPECT_TRUE(xdotool(display(), {"click", "--repeat", "2", "--delay", "60", "1"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return counts.size() == 6; }));
    });
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 1, 2}));
    EXPECT_EQ(scrolls, (std::vector<kelv::Point>{{0, 3}, {3, 0}, {0, -3}}));
}

TEST_F(X11WindowTest, ActivatingAsksTheWindowManagerForTheWindow) {
    // A stand-in window manager: client messages sent to the root reach it.
    xcb_connection_t* manager = xcb_connect(display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(manager), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(manager, xcb_intern_atom(manager, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_atom_t active = atom->atom;
    std::free(atom);
    std::optional<xcb_client_message_event_t> asked;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(200, 100), two_halves);
        if (!id) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
        const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* refused =
            xcb_request_check(manager, xcb_change_window_attributes_checked(manager, root, XCB_CW_EVENT_MASK, &redirect));
        EXPECT_EQ(refused, nullptr) << "another window manager runs";
        std::free(refused);

        app.window(*id)->platform_window().activate();
        EXPECT_TRUE(co_await wait_until(app, [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(manager)) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == active) asked = *message;
                std::free(event);
            }
            return asked.has_value();
        }));
        if (asked) {
            EXPECT_EQ(asked->window, x11_window(app, *id).x_window());
            EXPECT_EQ(asked->data.data32[0], 1u) << "asked for by an application";
        }
    });
    xcb_disconnect(manager);
}

TEST_F(X11WindowTest, ADialogBlocksItsParentsInputUntilItCloses) {
    int parent_clicks = 0;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto parent = open_view(app, window_at(300, 200), [&] {
            return kelv::div().id("root").size_full().bg(kelv::rgb(red)).on_mouse_down(
                kelv::MouseButton::left, [&](const kelv::MouseDownEvent&, kelv::Window&, kelv::App&) { ++parent_clicks; });
        });
        if (!parent) co_return;
        auto dialog = open_view(app, {.params = {.bounds = {{600, 400}, {120, 80}}, .kind = kelv::WindowKind::dialog,
                                                 .parent = *parent}},
                                two_halves);
        if (!dialog) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] {
            return app.window(*parent)->frames_drawn() > 0 && app.window(*dialog)->frames_drawn() > 0;
        }));
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *parent), "60", "60", "click", "1"}));
        co_await pause(app, 150ms);
        EXPECT_EQ(parent_clicks, 0) << "the modal dialog blocks its parent";
        // Once the dialog is gone, the parent takes input again.
        app.close_window(*dialog);
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *parent), "61", "61", "click", "1"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return parent_clicks == 1; }));

        // Dropping a window with a dialog open over it closes the dialog too.
        auto second = open_view(app, {.params = {.bounds = {{600, 400}, {120, 80}}, .kind = kelv::WindowKind::dialog,
                                                 .parent = *parent}},
                                two_halves);
        EXPECT_TRUE(second);
        EXPECT_EQ(app.windows().size(), 2u);
        app.close_window(*parent);
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.windows().empty(); }));
    });
}

TEST_F(X11WindowTest, ARequestOnADestroyedWindowReportsItsContextThenBadWindow) {
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, {.params = {.bounds = {{0, 0}, {50, 50}}, .show = false}}, two_halves);
        if (!id) co_return;
        // Another client destroys it behind our back.
        xcb_connection_t* other = xcb_connect(display().c_str(), nullptr);
        xcb_destroy_window(other, x11_window(app, *id).x_window());
        // A round trip: the server has carried out the destroy before our request comes.
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        xcb_disconnect(other);
        co_await pause(app, 50ms);
        auto shown = x11_window(app, *id).show();
        EXPECT_FALSE(shown);
        if (!shown) {
            EXPECT_EQ(shown.error().message, "X11 MapWindow failed.");
            EXPECT_EQ(shown.error().causes.size(), 1u);
            EXPECT_TRUE(shown.error().chain().starts_with("X11 MapWindow failed.: BadWindow")) << shown.error().chain();
        }
    });
}

using vorna::testing::XdndTestSource;

TEST_F(X11WindowTest, AnXdndDropFromAnotherClientDeliversThePaths) {
    std::vector<std::filesystem::path> dropped;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(200, 100), [&] {
            return kelv::div().id("root").size_full().on_drop_paths(
                [&](const std::vector<std::filesystem::path>& paths, kelv::Window&, kelv::App&) { dropped = paths; });
        });
        if (!id) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
        const xcb_window_t target = x11_window(app, *id).x_window();
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *id), "30", "30"}));
        XdndTestSource source(display(), "file:///tmp/one.txt\r\nfile:///tmp/with%20space\r\n");
        source.enter(target);
        source.position(target, 70, 60);
        EXPECT_TRUE(co_await wait_until(app, [&] {
            source.pump();
            return !source.statuses.empty() && source.data_requests == 1;
        }));
        source.drop(target);
        EXPECT_TRUE(co_await wait_until(app, [&] {
            source.pump();
            return source.finished;
        }));
        EXPECT_TRUE(co_await wait_until(app, [&] { return !dropped.empty(); }));
        if (!source.statuses.empty()) {
            EXPECT_EQ(source.statuses[0], (std::pair<std::uint32_t, std::uint32_t>{1, source.atom("XdndActionCopy")}));
        }
    });
    EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/tmp/one.txt", "/tmp/with space"}));
}

// Long file URLs, some 240 bytes each: five hundred of them are far more
// than one read of a property brings.
struct DropList {
    std::vector<std::filesystem::path> paths;
    std::string list;
};
DropList long_drop_list(const std::string& name, int count) {
    DropList made;
    for (int i = 0; i < count; ++i) {
        made.paths.emplace_back("/tmp/" + name + " " + std::to_string(i) + " " + std::string(200, 'x') + ".txt");
        made.list += *file_url(made.paths.back()) + "\r\n";
    }
    return made;
}

// Whether the source writes the list at once or hands it over in INCR
// chunks (here a selection owner of its own serves them).
TEST_F(X11WindowTest, AnXdndDropOfALongListDeliversEveryPath) {
    const auto [paths, list] = long_drop_list("dropped", 500);
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "in INCR chunks" : "whole");
        std::vector<std::filesystem::path> dropped;
        bool entered = false;
        run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
            auto id = open_view(app, window_at(200, 100), [&] {
                return kelv::div()
                    .id("root")
                    .size_full()
                    .on_drag_paths_hover([&](bool over, kelv::Window&, kelv::App&) { entered = entered || over; })
                    .on_drop_paths([&](const std::vector<std::filesystem::path>& got, kelv::Window&, kelv::App&) {
                        dropped = got;
                    });
            });
            if (!id) co_return;
            EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
            const xcb_window_t target = x11_window(app, *id).x_window();
            XdndTestSource source(display(), list);
            std::optional<vorna::testing::TestSelectionOwner> owner;
            if (chunked) {
                owner.emplace(display(), "XdndSelection",
                              vorna::testing::TestSelectionOwner::Script{
                                  .formats = {{"text/uri-list", std::vector<std::uint8_t>(list.begin(), list.end())}},
                                  .incr_chunk = 4096});
            }
            source.enter(target);
            source.position(target, 70, 60);
            EXPECT_TRUE(co_await wait_until(app, [&] {
                source.pump();
                return entered;
            })) << "the paths reach the window";
            source.drop(target);
            EXPECT_TRUE(co_await wait_until(app, [&] {
                source.pump();
                return !dropped.empty();
            }));
        });
        EXPECT_EQ(dropped.size(), paths.size());
        EXPECT_TRUE(dropped == paths) << "the paths, in order, as the list names them";
    }
}

// A drop that comes while the list is still on its way waits for it: the
// window gets every path, and only then does the source hear that the drop
// is over, and whether it was taken.
TEST_F(X11WindowTest, AnXdndDropBeforeTheListIsWholeWaitsForIt) {
    const DropList whole = long_drop_list("early", 1000);
    struct Case {
        const char* name;
        std::size_t chunks_before_drop; // 0: the source has not even answered the request
        bool utf8;
    };
    for (const Case& c : {Case{"dropped before the source answers", 0, true},
                          Case{"dropped after the first chunks", 3, true},
                          Case{"a list that is not UTF-8", 3, false}}) {
        SCOPED_TRACE(c.name);
        std::string list = whole.list;
        if (!c.utf8) {
            list[list.size() / 2] = '\xff';
        }
        std::vector<std::filesystem::path> dropped;
        bool delivered_before_finished = false;
        bool finished_accepted = false;
        run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
            auto id = open_view(app, window_at(200, 100), [&] {
                return kelv::div().id("root").size_full().on_drop_paths(
                    [&](const std::vector<std::filesystem::path>& got, kelv::Window&, kelv::App&) { dropped = got; });
            });
            if (!id) co_return;
            EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
            const xcb_window_t target = x11_window(app, *id).x_window();
            XdndTestSource source(display(), list);
            source.serve_in_chunks(4096);
            source.chunks_allowed = c.chunks_before_drop;
            source.enter(target);
            source.position(target, 70, 60);
            if (c.chunks_before_drop > 0) {
                EXPECT_TRUE(co_await wait_until(app, [&] {
                    source.pump();
                    return source.chunks_written == c.chunks_before_drop && source.chunk_wanted;
                })) << "the target reads the first chunks";
            }
            source.drop(target);
            // The drop reaches the target before any chunk written from here on.
            source.sync();
            source.chunks_allowed = std::numeric_limits<std::size_t>::max();
            EXPECT_TRUE(co_await wait_until(app, [&] {
                source.pump();
                delivered_before_finished = !dropped.empty();
                return source.finished;
            }));
            finished_accepted = source.finished_accepted;
        });
        if (c.utf8) {
            EXPECT_TRUE(delivered_before_finished) << "XdndFinished follows the paths";
            EXPECT_TRUE(dropped == whole.paths) << dropped.size() << " paths of " << whole.paths.size();
        } else {
            EXPECT_TRUE(dropped.empty());
        }
        EXPECT_EQ(finished_accepted, c.utf8) << "the source hears whether the drop was taken";
    }
}

// A drop still waiting for its list ends when another drag enters or when
// its source goes away; its list, should the rest of it come, drops nothing,
// and a late Leave or Drop of the first source leaves the second drag alone.
TEST_F(X11WindowTest, AnXdndDropWaitingForItsListEndsWhenAnotherDragComesOrItsSourceGoes) {
    const DropList first = long_drop_list("first", 1000);
    const DropList second = long_drop_list("second", 1000);
    for (const bool vanishes : {false, true}) {
        SCOPED_TRACE(vanishes ? "the source goes away" : "another source enters");
        std::vector<std::vector<std::filesystem::path>> drops;
        run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
            auto id = open_view(app, window_at(200, 100), [&] {
                return kelv::div().id("root").size_full().on_drop_paths(
                    [&](const std::vector<std::filesystem::path>& got, kelv::Window&, kelv::App&) {
                        drops.push_back(got);
                    });
            });
            if (!id) co_return;
            EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
            const xcb_window_t target = x11_window(app, *id).x_window();
            // The first drag's list comes from a program of its own, which
            // holds back the closing empty chunk until the drop is made.
            auto source = std::make_unique<XdndTestSource>(display(), "");
            XdndTestSource owner(display(), first.list);
            owner.serve_in_chunks(4096);
            owner.chunks_allowed = (first.list.size() + 4095) / 4096;
            source->enter(target);
            source->position(target, 70, 60);
            EXPECT_TRUE(co_await wait_until(app, [&] {
                owner.pump();
                return owner.chunks_written == owner.chunks_allowed && owner.chunk_wanted;
            })) << "the target reads every chunk but the last";
            source->drop(target);
            source->sync();
            if (vanishes) {
                source->vanish();
                owner.chunks_allowed += 1;
                owner.pump();
                owner.sync();
            }
            XdndTestSource next(display(), second.list);
            next.enter(target);
            next.position(target, 70, 60);
            EXPECT_TRUE(co_await wait_until(app, [&] {
                next.pump();
                return next.data_requests == 1;
            }));
            if (!vanishes) {
                // The first source giving up late says nothing of the drag now under way.
                source->leave(target);
                source->drop(target);
                source->sync();
            }
            next.drop(target);
            EXPECT_TRUE(co_await wait_until(app, [&] {
                next.pump();
                source->pump();
                return next.finished && (vanishes || source->finished);
            }));
            EXPECT_TRUE(next.finished_accepted);
            if (!vanishes) {
                EXPECT_FALSE(source->finished_accepted) << "the first source hears its drop was not taken";
            }
        });
        ASSERT_EQ(drops.size(), 1u) << "only the second drag drops";
        EXPECT_TRUE(drops[0] == second.paths);
    }
}

// A drag that leaves while its list comes in chunks leaves its source
// waiting to send the rest; the next drag's list, in chunks too, must not
// take in any of it, even while that source keeps writing.
TEST_F(X11WindowTest, AnXdndDragThatLeavesDuringItsListLeavesNothingOfItToTheNextDrag) {
    const DropList first = long_drop_list("left", 1000);
    const DropList second = long_drop_list("kept", 1000);
    std::vector<std::vector<std::filesystem::path>> drops;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(200, 100), [&] {
            return kelv::div().id("root").size_full().on_drop_paths(
                [&](const std::vector<std::filesystem::path>& got, kelv::Window&, kelv::App&) { drops.push_back(got); });
        });
        if (!id) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
        const xcb_window_t target = x11_window(app, *id).x_window();
        XdndTestSource left(display(), first.list);
        left.serve_in_chunks(4096);
        left.chunks_allowed = 3;
        left.enter(target);
        left.position(target, 70, 60);
        EXPECT_TRUE(co_await wait_until(app, [&] {
            left.pump();
            return left.chunks_written == 3 && left.chunk_wanted;
        })) << "the target reads the first chunks";
        left.leave(target);
        left.sync();
        left.chunks_allowed = std::numeric_limits<std::size_t>::max();
        XdndTestSource next(display(), second.list);
        next.serve_in_chunks(4096);
        next.enter(target);
        next.position(target, 70, 60);
        next.drop(target);
        EXPECT_TRUE(co_await wait_until(app, [&] {
            left.pump();
            next.pump();
            return next.finished;
        }));
        EXPECT_TRUE(next.finished_accepted);
    });
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_TRUE(drops[0] == second.paths) << drops[0].size() << " paths of " << second.paths.size();
}

TEST_F(X11WindowTest, ASourceWithoutUriListIsNotAccepted) {
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(200, 100), two_halves);
        if (!id) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
        const xcb_window_t target = x11_window(app, *id).x_window();
        XdndTestSource source(display(), "plain words");
        // Offers only UTF8_STRING.
        source.send(target, "XdndEnter", {5u << 24, x11_window(app, *id).state()->atoms.UTF8_STRING, 0, 0});
        source.position(target, 60, 50);
        EXPECT_TRUE(co_await wait_until(app, [&] {
            source.pump();
            return !source.statuses.empty();
        }));
        if (!source.statuses.empty()) {
            EXPECT_EQ(source.statuses[0].first, 0u) << "text is asked for but never accepted as a drop";
        }
        source.send(target, "XdndLeave", {0, 0, 0, 0});
        co_await pause(app, 50ms);
    });
}

// Our own second window is the drop target: it speaks XDND as any other program would.
TEST_F(X11WindowTest, FilesDraggedOutOfOneWindowDropOnAnother) {
    std::vector<std::filesystem::path> dropped;
    std::vector<kelv::DragOutEnded> ended;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto source = open_view(app, window_at(200, 100), [&] {
            return kelv::div().id("root").size_full().on_drag_out_ended(
                [&](const kelv::DragOutEnded& e, kelv::Window&, kelv::App&) { ended.push_back(e); });
        });
        auto right = window_at(200, 100);
        right.params.bounds.origin = {400, 30};
        auto target = open_view(app, right, [&] {
            return kelv::div().id("root").size_full().on_drop_paths(
                [&](const std::vector<std::filesystem::path>& paths, kelv::Window&, kelv::App&) { dropped = paths; });
        });
        if (!source || !target) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] {
            return app.window(*source)->frames_drawn() > 0 && app.window(*target)->frames_drawn() > 0;
        }));
        auto client = x11_window(app, *source).state()->client.lock();
        // Without the button held there is nothing to drag.
        EXPECT_FALSE(x11_window(app, *source).start_drag_out({"/tmp/out one.txt"}));
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *source), "30", "30"}));
        EXPECT_TRUE(xdotool(display(), {"mousedown", "1"}));
        co_await pause(app, 100ms);
        EXPECT_FALSE(x11_window(app, *source).start_drag_out({"relative"})) << "no path can be a file URL";
        EXPECT_TRUE(x11_window(app, *source).start_drag_out({"/tmp/out one.txt", "/tmp/two"}));
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *target), "50", "50"}));
        co_await pause(app, 150ms);
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *target), "60", "50"}));
        EXPECT_TRUE(co_await wait_until(app, [&] {
            return client->outgoing_drag() && client->outgoing_drag()->acceptance == XdndAcceptance::accepted;
        }));
        EXPECT_TRUE(xdotool(display(), {"mouseup", "1"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return !dropped.empty() && !client->outgoing_drag(); }));
        // A second drag released over no target ends as given up.
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", id_text(app, *source), "30", "30"}));
        EXPECT_TRUE(xdotool(display(), {"mousedown", "1"}));
        co_await pause(app, 100ms);
        EXPECT_TRUE(x11_window(app, *source).start_drag_out({"/tmp/two"}));
        EXPECT_TRUE(xdotool(display(), {"mousemove", "300", "300"}));
        co_await pause(app, 50ms);
        EXPECT_TRUE(xdotool(display(), {"mouseup", "1"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return ended.size() == 2; }));
    });
    EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/tmp/out one.txt", "/tmp/two"}));
    ASSERT_EQ(ended.size(), 2u) << "each drag out tells its window how it ended";
    EXPECT_TRUE(ended[0].dropped && ended[0].copied);
    EXPECT_FALSE(ended[1].dropped);
}

TEST_F(X11WindowTest, TheAccessibilityTreeIsWrittenWhereTheVariableSays) {
    vorna::testing::TempFolder folder;
    ::setenv("KELV_ACCESSIBILITY_DUMP", folder.path().c_str(), 1);
    std::filesystem::path dump;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(200, 100), [] {
            return kelv::div()
                .id("root")
                .size_full()
                .child(kelv::div().id("save").size(40).role("button").aria_label("Save \"now\""))
                .child(kelv::div().id("size").size(40).role("slider").aria_value("173").aria_range(90, 260, 10));
        });
        if (!id) co_return;
        dump = folder.path() / ("window-" + std::to_string(id->value) + ".json");
        EXPECT_TRUE(co_await wait_until(app, [&] { return std::filesystem::exists(dump); }));
    });
    ::unsetenv("KELV_ACCESSIBILITY_DUMP");
    std::ifstream in(dump);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(R"("element_id":"save","role":"button","label":"Save \"now\"")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("position_in_set":0,"range":null})"), std::string::npos) << "no range: null\n" << text;
    EXPECT_NE(text.find(R"("value":"173")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("range":{"min":90,"max":260,"step":10}})"), std::string::npos) << text;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST(X11ServerLossTest, KillingTheServerEndsTheLoopWithTheConnectionErrorAndTearsDownCleanly) {
    auto server = vorna::testing::Xvfb::start({.width = 320, .height = 240});
    ASSERT_TRUE(server) << server.error();
    vorna::testing::LoggedLines logged;
    bool drawn = false;
    run_x11_app(server->display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto id = open_view(app, window_at(100, 100), two_halves);
        if (!id) co_return;
        drawn = co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; });
        ::kill(server->pid(), SIGKILL);
        // The connection source fails the loop; the script never gets further.
        co_await pause(app, 10s);
        ADD_FAILURE() << "the loop went on after the server died";
    });
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(logged.contains("X11 connection: IOError")) << ::testing::PrintToString(logged.lines);
}

TEST(X11ServerLossTest, DrawingToADisplayThatWentAwayGivesTheBrokenConnectionNotASignal) {
    // In a child, which a SIGPIPE would end: the private server it starts is
    // its own.
    EXPECT_TRUE(vorna::testing::ends_well_in_forked_child([] {
        auto server = vorna::testing::Xvfb::start({.width = 320, .height = 240});
        if (!server) return false;
        const auto drawn = vorna::testing::draw_to_a_display_that_went_away(*server);
        return !drawn && drawn.error().chain() ==
                             "X11 flush failed: X11 connection: IOError: the connection to the X server broke";
    }));
}

} // namespace
} // namespace kelv::linux_platform
