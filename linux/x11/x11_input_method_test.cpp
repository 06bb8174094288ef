// Typing through an X input method on Xvfb: a small input-method server runs
// in the test on its own connection (XMODIFIERS names it), plays a scripted
// Korean composition, and the text reaches a kelv text input as marked then
// committed text. Also the compound text decoding of server text end to end.
#include <gtest/gtest.h>

#include <poll.h>
#include <xcb-imdkit/imdkit.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "kelv/element/text_input.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::run_x11_app;
using vorna::testing::wait_until;
using vorna::testing::x11_window;
using vorna::testing::xdotool;

// What the server does with the next key press it is forwarded.
struct ServerStep {
    enum class Kind { hand_back, preedit, commit } kind;
    std::string compound_text; // for pre-edit and commit
};

// Hangul in compound text: KS C 5601 designated to G0.
const std::string hieut = "\x1b$(C\x24\x3e";  // ㅎ
const std::string ha = "\x1b$(C\x47\x4f";     // 하
const std::string han = "\x1b$(C\x47\x51";    // 한

class FakeInputMethodServer {
public:
    FakeInputMethodServer(std::string display, std::deque<ServerStep> script)
        : display_(std::move(display)), script_(std::move(script)) {
        thread_ = std::thread([this] { run(); });
        for (int i = 0; i < 500 && !ready_; ++i) std::this_thread::sleep_for(10ms);
    }
    ~FakeInputMethodServer() {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }
    // Ends the method the way a crashing server does: its window goes away.
    void vanish() { vanish_ = true; }

    std::atomic<int> contexts{0};
    std::atomic<int> resets{0};
    std::atomic<int> presses{0};
    std::atomic<int> spot_x{-1};
    std::atomic<int> spot_y{-1};

private:
    void run() {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(c) != 0) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        std::uint32_t style_list[] = {XCB_IM_PreeditCallbacks | XCB_IM_StatusNothing};
        xcb_im_styles_t styles{1, style_list};
        char compound[] = "COMPOUND_TEXT";
        xcb_im_encoding_t encoding_list[] = {compound};
        xcb_im_encodings_t encodings{1, encoding_list};
        xcb_im_trigger_keys_t no_keys{0, nullptr};
        xcb_im_t* im = xcb_im_create(c, 0, window, "vornatest", XCB_IM_ALL_LOCALES, &styles, &no_keys, &no_keys,
                                     &encodings, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, on_request,
                                     this);
        if (im == nullptr || !xcb_im_open_im(im)) return;
        xcb_flush(c);
        ready_ = true;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        while (!stop_) {
            if (vanish_.exchange(false)) {
                xcb_im_close_im(im);
                xcb_destroy_window(c, window);
                xcb_flush(c);
            }
            ::poll(&fd, 1, 10);
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                xcb_im_filter_event(im, event);
                std::free(event);
            }
            xcb_flush(c);
        }
        xcb_im_destroy(im);
        xcb_disconnect(c);
    }

    static void on_request(xcb_im_t* im, xcb_im_client_t*, xcb_im_input_context_t* ic,
                           const xcb_im_packet_header_fr_t* header, void*, void* arg, void* user_data) {
        auto& self = *static_cast<FakeInputMethodServer*>(user_data);
        switch (header->major_opcode) {
        case XCB_XIM_CREATE_IC: ++self.contexts; [[fallthrough]];
        case XCB_XIM_SET_IC_VALUES:
            if ((xcb_im_input_context_get_preedit_attr_mask(ic) & XCB_XIM_XNSpotLocation_MASK) != 0) {
                const auto* attributes = xcb_im_input_context_get_preedit_attr(ic);
                self.spot_x = attributes->spot_location.x;
                self.spot_y = attributes->spot_location.y;
            }
            break;
        case XCB_XIM_RESET_IC: ++self.resets; break;
        case XCB_XIM_FORWARD_EVENT: self.on_key(im, ic, static_cast<xcb_key_press_event_t*>(arg)); break;
        default: break;
        }
    }

    void on_key(xcb_im_t* im, xcb_im_input_context_t* ic, xcb_key_press_event_t* key) {
        if ((key->response_type & 0x7f) != XCB_KEY_PRESS || script_.empty()) {
            xcb_im_forward_event(im, ic, key);
            return;
        }
        ++presses;
        const ServerStep step = script_.front();
        script_.pop_front();
        switch (step.kind) {
        case ServerStep::Kind::hand_back: xcb_im_forward_event(im, ic, key); break;
        case ServerStep::Kind::preedit: draw(im, ic, step.compound_text); break;
        case ServerStep::Kind::commit:
            draw(im, ic, "");
            xcb_im_commit_string(im, ic, XCB_XIM_LOOKUP_CHARS, step.compound_text.data(),
                                 static_cast<std::uint32_t>(step.compound_text.size()), 0);
            break;
        }
    }

    void draw(xcb_im_t* im, xcb_im_input_context_t* ic, std::string text) {
        if (!preediting_ && !text.empty()) {
            xcb_im_preedit_start_callback(im, ic);
            preediting_ = true;
        }
        std::uint32_t feedback[] = {2}; // underlined
        xcb_im_preedit_draw_fr_t frame{};
        frame.caret = text.empty() ? 0 : 1;
        frame.chg_first = 0;
        frame.chg_length = drawn_length_;
        frame.status = text.empty() ? 1u : 0u;
        frame.length_of_preedit_string = static_cast<std::uint16_t>(text.size());
        frame.preedit_string = reinterpret_cast<std::uint8_t*>(text.data());
        frame.feedback_array.size = text.empty() ? 0 : 1;
        frame.feedback_array.items = feedback;
        xcb_im_preedit_draw_callback(im, ic, &frame);
        drawn_length_ = text.empty() ? 0 : 1;
    }

    std::string display_;
    std::deque<ServerStep> script_;
    std::thread thread_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> vanish_{false};
    bool preediting_ = false;
    std::uint32_t drawn_length_ = 0;
};

class X11InputMethodTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() {
        ::setenv("XMODIFIERS", "@im=vornatest", 1);
        start_server({.width = 640, .height = 480});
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
    FakeInputMethodServer server(display(), {{ServerStep::Kind::hand_back, {}},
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
    FakeInputMethodServer server(display(), {{ServerStep::Kind::preedit, hieut},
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
    FakeInputMethodServer server(display(), {{ServerStep::Kind::preedit, hieut}});
    ASSERT_TRUE(server.ready());
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto field = co_await open_field(app, display());
        EXPECT_TRUE(field && field->client);
        if (!field || !field->client) co_return;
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
