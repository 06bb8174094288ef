// Typing through an X input method on Xvfb: a small input-method server runs
// in the test on its own connection (XMODIFIERS names it), plays a scripted
// Korean composition, and the text reaches a kelv text input as marked then
// committed text. Also the compound text decoding of server text end to end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kelv/element/text_input.h"
#include "testing/x11_app.h"
#include "testing/x11_input_method_server.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::run_x11_app;
using vorna::testing::wait_until;
using vorna::testing::x11_window;
using vorna::testing::xdotool;
using vorna::testing::ScriptedInputMethodServer;
using vorna::testing::ServerStep;
using vorna::testing::hieut;
using vorna::testing::ha;
using vorna::testing::han;

class X11InputMethodTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 640, .height = 480}); }
    // Each test's server has a name of its own, so no test finds the one before.
    static std::string use_server_name(const std::string& name) {
        ::setenv("XMODIFIERS", ("@im=" + name).c_str(), 1);
        return name;
    }
    static void TearDownTestSuite() {
        ::unsetenv("XMODIFIERS");
        XvfbSuite::TearDownTestSuite();
    }
};

struct Field {
    kelv::TextInputHandle input;
    kelv::WindowId id;
    std::string window_text;
    X11Client* client = nullptr;
};

// A window with one text input, focused by the window manager's way (xdotool).
kelv::Task<std::optional<Field>> open_field(kelv::App& app, const std::string& display) {
    Field field;
    auto id = app.open_window({.params = {.bounds = {{0, 0}, {300, 60}}, .title = std::string("ime")}},
                              [input = field.input](kelv::Window&, kelv::App&) {
                                  return [input](kelv::Window&, kelv::App&) -> kelv::AnyElement {
                                      return kelv::div().size_full().p(10).child(
                                          kelv::text_input(input).id("field").w(200).h(24));
                                  };
                              });
    if (!id) co_return std::nullopt;
    field.id = *id;
    if (!co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; })) co_return std::nullopt;
    app.window(*id)->focus(field.input.focus_handle());
    field.window_text = std::to_string(x11_window(app, *id).x_window());
    field.client = dynamic_cast<X11Client*>(dynamic_cast<LinuxPlatform&>(app.platform()).client().display.get());
    if (!xdotool(display, {"windowfocus", "--sync", field.window_text})) co_return std::nullopt;
    co_return field;
}

std::optional<std::string> marked_text(const kelv::TextInputHandle& input) {
    const auto& state = *input.state();
    if (!state.marked) return std::nullopt;
    return state.text.substr(state.marked->start, state.marked->end - state.marked->start);
}

TEST_F(X11InputMethodTest, ComposesHangulThroughTheServer) {
    ScriptedInputMethodServer server(display(), use_server_name("compose"), {{ServerStep::Kind::hand_back, {}},
                                             {ServerStep::Kind::preedit, hieut},
                                             {ServerStep::Kind::preedit, ha},
                                             {ServerStep::Kind::commit, han}});
    ASSERT_TRUE(server.ready());
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto field = co_await open_field(app, display());
        EXPECT_TRUE(field && field->client);
        if (!field || !field->client) co_return;
        EXPECT_TRUE(field->client->has_input_method());
        EXPECT_TRUE(co_await wait_until(app, [&] { return server.contexts > 0; }));
        // The first key is handed back and typed the local way.
        EXPECT_TRUE(xdotool(display(), {"key", "x"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return field->input.text() == "x"; })) << field->input.text();

        EXPECT_TRUE(xdotool(display(), {"key", "g"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return marked_text(field->input) == "ㅎ"; }));
        EXPECT_TRUE(field->client->is_composing());
        EXPECT_TRUE(xdotool(display(), {"key", "k"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return marked_text(field->input) == "하"; }));
        // The candidate window goes to the bottom right of the caret.
        const auto caret = field->input.state()->reported_caret;
        EXPECT_TRUE(caret);
        if (caret) {
            EXPECT_TRUE(co_await wait_until(app, [&] {
                return server.spot_x == static_cast<int>(caret->right()) &&
                       server.spot_y == static_cast<int>(caret->bottom());
            })) << server.spot_x << "," << server.spot_y;
        }
        EXPECT_TRUE(xdotool(display(), {"key", "s"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return field->input.text() == "x한"; })) << field->input.text();
        EXPECT_EQ(marked_text(field->input), std::nullopt);
        EXPECT_FALSE(field->client->is_composing());
    });
}

TEST_F(X11InputMethodTest, ClickAndFocusLossEndTheComposition) {
    ScriptedInputMethodServer server(display(), use_server_name("click"), {{ServerStep::Kind::preedit, hieut},
                                             {ServerStep::Kind::preedit, ha}});
    ASSERT_TRUE(server.ready());
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto field = co_await open_field(app, display());
        EXPECT_TRUE(field && field->client);
        if (!field || !field->client) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return server.contexts > 0; }));

        // A click while composing resets the context and keeps what was shown.
        EXPECT_TRUE(xdotool(display(), {"key", "g"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return marked_text(field->input) == "ㅎ"; }));
        const int resets = server.resets;
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", field->window_text, "100", "20", "click", "1"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return server.resets > resets; }));
        EXPECT_EQ(marked_text(field->input), std::nullopt);
        EXPECT_FALSE(field->client->is_composing());

        // Losing focus drops the pending pre-edit text.
        const std::string before = field->input.text();
        EXPECT_TRUE(xdotool(display(), {"key", "k"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return marked_text(field->input) == "하"; }));
        EXPECT_TRUE(xdotool(display(), {"windowfocus", "--sync", std::to_string(vorna::testing::root_window(display()).value_or(0))}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return field->input.text() == before; })) << field->input.text();
        EXPECT_FALSE(field->client->is_composing());
    });
}

TEST_F(X11InputMethodTest, AServerThatFailsStopsTheInputMethodForGood) {
    vorna::testing::LoggedLines logged;
    ScriptedInputMethodServer server(display(), use_server_name("failing"), {{ServerStep::Kind::preedit, hieut}});
    ASSERT_TRUE(server.ready());
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto field = co_await open_field(app, display());
        EXPECT_TRUE(field && field->client);
        if (!field || !field->client) co_return;
        EXPECT_TRUE(field->client->has_input_method());
        EXPECT_TRUE(co_await wait_until(app, [&] { return server.contexts > 0; }));
        server.vanish();
        EXPECT_TRUE(co_await wait_until(app, [&] { return !field->client->has_input_method(); }));
        EXPECT_TRUE(logged.contains("XIMClientError: "));
        // Keys are typed locally from now on; the server sees none.
        EXPECT_TRUE(xdotool(display(), {"key", "a", "b"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return field->input.text() == "ab"; })) << field->input.text();
        EXPECT_EQ(server.presses, 0);
    });
}

TEST_F(X11InputMethodTest, WithoutAServerKeysAreTypedLocally) {
    use_server_name("absent");
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto field = co_await open_field(app, display());
        EXPECT_TRUE(field && field->client);
        if (!field || !field->client) co_return;
        EXPECT_TRUE(xdotool(display(), {"key", "a"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return field->input.text() == "a"; })) << field->input.text();
    });
}

} // namespace
} // namespace kelv::linux_platform
