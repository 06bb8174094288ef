// The Wayland seat against the recording compositor: a keymap compiled from
// the system's layout data arrives as a file, keys, modifiers, buttons and
// axes go in as the compositor's events, and what reaches the window (key,
// mouse and scroll events, marked and inserted text, focus) and the loop's
// repeat timer is read back.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <functional>
#include <thread>
#include <string>
#include <variant>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "linux/log/log.h"
#include "testing/wayland_client_fixture.h"
#include "test_support/scoped_env.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::usual_globals;

// The keymap text a compositor would send for a layout (full text: no includes needed to read it).
std::string keymap_text(const char* layout, const char* variant) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, variant, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string text;
    if (keymap != nullptr) {
        char* written = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        text = written;
        std::free(written);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

// A text field reduced to its text and marked range, writing what is done to it into a shared journal.
class RecordingField : public kelv::TextInputHandler {
public:
    RecordingField(std::string& text, std::vector<std::string>& journal) : text_(text), journal_(journal) {}
    std::optional<kelv::TextRange> selected_text_range() override { return kelv::TextRange{text_.size(), text_.size()}; }
    std::optional<kelv::TextRange> marked_text_range() override { return marked_; }
    std::optional<std::string> text_for_range(kelv::TextRange range) override {
        return text_.substr(range.start, range.end - range.start);
    }
    void replace_text_in_range(std::optional<kelv::TextRange> range, std::string_view text) override {
        journal_.push_back("insert " + std::string(text));
        replace(range ? range : marked_, text);
        marked_.reset();
    }
    void replace_and_mark_text_in_range(std::optional<kelv::TextRange> range, std::string_view text,
                                        std::optional<kelv::TextRange>) override {
        journal_.push_back("mark " + std::string(text));
        const auto start = replace(range ? range : marked_, text);
        marked_ = kelv::TextRange{start, start + text.size()};
    }
    void unmark_text() override {
        journal_.push_back("unmark");
        marked_.reset();
    }
    std::optional<kelv::Bounds> bounds_for_range(kelv::TextRange) override { return std::nullopt; }

private:
    std::size_t replace(std::optional<kelv::TextRange> range, std::string_view text) {
        const auto at = range ? range->start : text_.size();
        text_.replace(at, range ? range->end - range->start : 0, text);
        return at;
    }
    std::string& text_;
    std::vector<std::string>& journal_;
    std::optional<kelv::TextRange> marked_;
};

class WaylandSeatTest : public WaylandClientTest {
protected:
    // A client with one window that has keyboard focus and a keymap of `layout`.
    void open_focused_window(const char* layout = "us", const char* variant = "",
                             std::vector<AnnouncedGlobal> more_globals = {}) {
        auto globals = usual_globals();
        globals[3] = {"wl_seat", 8}; // pointers that send axis_value120
        globals.push_back({"wl_data_device_manager", 3});
        globals.insert(globals.end(), more_globals.begin(), more_globals.end());
        start_compositor(globals);
        auto connected = connect();
        ASSERT_TRUE(connected) << connected.error().chain();
        client_ = *connected;
        window_ = open(*client_, {.bounds = {{0, 0}, {200, 100}}});
        window_->on_input([this](kelv::InputEvent event) {
            events_.push_back(event);
            if (const auto* key = std::get_if<kelv::KeyDownEvent>(&event)) {
                journal_.push_back("down " + key->keystroke.key + (key->is_held ? " held" : ""));
            }
            return kelv::DispatchEventResult{};
        });
        window_->on_active_status_change([this](bool active) { journal_.push_back(active ? "focus" : "unfocus"); });
        window_->set_input_handler(std::make_unique<RecordingField>(field_, journal_));
        compositor_->run([&] {
            wl_seat_send_capabilities(compositor_->last("wl_seat"),
                                      WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER);
        });
        sync(client_);
        const auto keymap = keymap_text(layout, variant);
        ASSERT_FALSE(keymap.empty());
        compositor_->run([&] {
            compositor_->send_keymap(keymap);
            compositor_->send_keyboard_enter(1);
        });
        sync(client_);
        journal_.clear();
    }
    void key(std::uint32_t code, bool pressed, std::uint32_t serial = 10) {
        compositor_->run([&] {
            wl_keyboard_send_key(compositor_->last("wl_keyboard"), serial, 0, code,
                                 pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        });
        sync(client_);
    }
    void tap(std::uint32_t code) {
        key(code, true);
        key(code, false);
    }
    void pointer(const std::function<void(wl_resource*)>& send) {
        compositor_->run([&] {
            send(compositor_->last("wl_pointer"));
            wl_pointer_send_frame(compositor_->last("wl_pointer"));
        });
        sync(client_);
    }
    void pointer_enter(float x, float y) {
        pointer([&](wl_resource* p) {
            wl_pointer_send_enter(p, 20, compositor_->last("wl_surface"), wl_fixed_from_double(x), wl_fixed_from_double(y));
        });
    }
    // `time`: the compositor's time of the event, in milliseconds.
    void press(std::uint32_t code, bool pressed = true, std::uint32_t time = 0) {
        pointer([&](wl_resource* p) {
            wl_pointer_send_button(p, 30, time, code, pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        });
    }
    void move_to(float x, float y) {
        pointer([&](wl_resource* p) { wl_pointer_send_motion(p, 0, wl_fixed_from_double(x), wl_fixed_from_double(y)); });
    }
    template <class Event> std::vector<Event> events_of() const {
        std::vector<Event> found;
        for (const auto& event : events_) {
            if (const auto* wanted = std::get_if<Event>(&event)) {
                found.push_back(*wanted);
            }
        }
        return found;
    }
    void repeat_info(std::int32_t rate, std::int32_t delay) {
        compositor_->run([&] { wl_keyboard_send_repeat_info(compositor_->last("wl_keyboard"), rate, delay); });
        sync(client_);
    }
    std::optional<Instant> repeat_deadline() const {
        const auto& timer = client_->keyboard().repeat_timer;
        return timer ? loop_->handle().timer_deadline(*timer) : std::nullopt;
    }
    // Turns the loop until the repeat timer fired once more (or is gone).
    void fire_repeat() {
        const auto before = repeat_deadline();
        for (int pass = 0; pass < 50 && repeat_deadline() == before && before; ++pass) {
            ASSERT_TRUE(loop_->dispatch(2000ms));
        }
    }
    std::vector<kelv::KeyDownEvent> key_downs() const {
        std::vector<kelv::KeyDownEvent> downs;
        for (const auto& event : events_) {
            if (const auto* down = std::get_if<kelv::KeyDownEvent>(&event)) {
                downs.push_back(*down);
            }
        }
        return downs;
    }

    void SetUp() override {
        WaylandClientTest::SetUp();
        locale_.set("LC_CTYPE", "en_US.UTF-8"); // a locale whose compose table has the dead keys
    }

    vorna::testing::ScopedEnv locale_;
    std::shared_ptr<WaylandClient> client_;
    std::unique_ptr<WaylandWindow> window_;
    std::vector<kelv::InputEvent> events_;
    std::vector<std::string> journal_;
    std::string field_;
};

TEST_F(WaylandSeatTest, KeysBecomeKeyEventsWithTheCompositorsModifiers) {
    open_focused_window();
    EXPECT_EQ(client_->keyboard_layout_name(), "English (US)");
    key(KEY_A, true, 41);
    EXPECT_EQ(client_->latest_serial(SerialKind::key_press), 41u);
    EXPECT_EQ(client_->latest_serial(SerialKind::pointer_press), 0u);
    ASSERT_TRUE(client_->last_press());
    EXPECT_EQ(client_->last_press()->serial, 41u);
    key(KEY_A, false);
    ASSERT_EQ(events_.size(), 2u);
    const auto& down = std::get<kelv::KeyDownEvent>(events_[0]);
    EXPECT_EQ(down.keystroke.key, "a");
    EXPECT_EQ(down.keystroke.key_char, "a");
    EXPECT_FALSE(down.is_held);
    EXPECT_EQ(std::get<kelv::KeyUpEvent>(events_[1]).keystroke.key, "a");
    EXPECT_EQ(field_, "a"); // an unhandled key with a character types it

    // Shift alone sends no key; its modifiers event does, and the next key carries it.
    events_.clear();
    key(KEY_LEFTSHIFT, true);
    EXPECT_TRUE(events_.empty());
    compositor_->run([&] { wl_keyboard_send_modifiers(compositor_->last("wl_keyboard"), 11, 1, 0, 0, 0); });
    sync(client_);
    ASSERT_EQ(events_.size(), 1u);
    const auto& changed = std::get<kelv::ModifiersChangedEvent>(events_[0]);
    EXPECT_TRUE(changed.modifiers.shift);
    EXPECT_FALSE(changed.modifiers.control);
    EXPECT_TRUE(window_->modifiers().shift);
    key(KEY_B, true);
    const auto& shifted = std::get<kelv::KeyDownEvent>(events_.back());
    EXPECT_EQ(shifted.keystroke.key_char, "B");
    EXPECT_TRUE(shifted.keystroke.modifiers.shift);
}

// Activation asks the compositor for a token, naming the last press when its
// window lives, and uses the token only if the window is still there.
TEST_F(WaylandSeatTest, ActivationUsesATokenForTheLastPressAndOnlyWhileTheWindowLives) {
    open_focused_window("us", "", {{"xdg_activation_v1", 1}});
    auto done = [&](const char* text) {
        compositor_->run([&] { xdg_activation_token_v1_send_done(compositor_->last("xdg_activation_token_v1"), text); });
        sync(client_);
    };
    window_->activate(); // no app id yet: nothing to ask for
    sync(client_);
    EXPECT_TRUE(compositor_->requests_named("xdg_activation").empty());

    window_->set_app_id("vorna");
    window_->activate();
    sync(client_);
    EXPECT_EQ(compositor_->requests_named("xdg_activation"),
              (std::vector<std::string>{"xdg_activation_v1.get_activation_token",
                                        "xdg_activation_token_v1.set_app_id \"vorna\"",
                                        "xdg_activation_token_v1.set_surface @wl_surface",
                                        "xdg_activation_token_v1.commit"}));
    compositor_->clear_requests();
    done("first");
    EXPECT_EQ(compositor_->requests_named("xdg_activation"),
              (std::vector<std::string>{"xdg_activation_v1.activate \"first\" @wl_surface",
                                        "xdg_activation_token_v1.destroy"}));

    key(KEY_A, true, 41);
    compositor_->clear_requests();
    window_->activate();
    sync(client_);
    EXPECT_EQ(compositor_->requests_named("xdg_activation_token_v1.set_"),
              (std::vector<std::string>{"xdg_activation_token_v1.set_app_id \"vorna\"",
                                        "xdg_activation_token_v1.set_serial 41 @wl_seat",
                                        "xdg_activation_token_v1.set_surface @wl_surface"}));
    window_.reset();
    sync(client_);
    compositor_->clear_requests();
    done("late");
    EXPECT_EQ(compositor_->requests_named("xdg_activation"),
              std::vector<std::string>{"xdg_activation_token_v1.destroy"});
}

TEST_F(WaylandSeatTest, AKeymapThatIsNotXkbIsLoggedAndChangesNothing) {
    open_focused_window();
    vorna::testing::LoggedLines logged;
    compositor_->run([&] { compositor_->send_keymap("", WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP); });
    compositor_->run([&] { compositor_->send_keymap("xkb_keymap { this is not a keymap"); });
    sync(client_);
    const auto lines = logged.snapshot_of("kelv_linux::linux::wayland");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "ERROR kelv_linux::linux::wayland::client Received keymap format NoKeymap, expected XkbV1");
    EXPECT_TRUE(lines[1].starts_with("ERROR kelv_linux::linux::wayland::client Failed to process Wayland keymap: "))
        << lines[1];
    tap(KEY_Q);
    EXPECT_EQ(field_, "q");
}

// The kept layout name follows the keyboard state, and a seat that has lost
// its keyboard state reports the unknown layout, once.
TEST(WaylandKeyboardLayout, AStateNamesItsLayoutAndNoStateNamesTheUnknownOneOnce) {
    const XkbContext context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    ASSERT_TRUE(context);
    const std::string text = keymap_text("us", "");
    ASSERT_FALSE(text.empty());
    const XkbKeymap keymap(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                      XKB_KEYMAP_COMPILE_NO_FLAGS));
    ASSERT_TRUE(keymap);

    WaylandKeyboard keyboard;
    EXPECT_FALSE(keyboard.update_layout_name()) << "nothing known yet, nothing changes";
    keyboard.keymap_state = XkbState(xkb_state_new(keymap.get()));
    EXPECT_TRUE(keyboard.update_layout_name());
    EXPECT_EQ(keyboard.layout_name, "English (US)");
    EXPECT_FALSE(keyboard.update_layout_name()) << "the same layout again";

    keyboard.keymap_state.reset();
    EXPECT_TRUE(keyboard.update_layout_name());
    EXPECT_EQ(keyboard.layout_name, "unknown");
    EXPECT_FALSE(keyboard.update_layout_name()) << "a second update without a state changes nothing";
}

TEST_F(WaylandSeatTest, HeldKeysRepeatOnDeadlinesAtTheCompositorsRate) {
    open_focused_window();
    repeat_info(25, 600);
    const auto before = std::chrono::steady_clock::now();
    key(KEY_A, true);
    const auto after = std::chrono::steady_clock::now();
    auto first = repeat_deadline();
    ASSERT_TRUE(first);
    EXPECT_GE(*first, before + 600ms);
    EXPECT_LE(*first, after + 600ms);
    // Each repeat is due one interval after the previous deadline, however late the loop ran it.
    for (int repeat = 1; repeat <= 3; ++repeat) {
        fire_repeat();
        EXPECT_EQ(repeat_deadline(), *first + repeat * 40ms);
    }
    auto downs = key_downs();
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_FALSE(downs[0].is_held);
    for (std::size_t index = 1; index < downs.size(); ++index) {
        EXPECT_TRUE(downs[index].is_held);
        EXPECT_EQ(downs[index].keystroke.key, "a");
    }
    // Releasing the key ends the repeat at its next deadline.
    key(KEY_A, false);
    fire_repeat();
    EXPECT_EQ(key_downs().size(), 4u);
    EXPECT_FALSE(repeat_deadline());
}

TEST_F(WaylandSeatTest, RepeatRatesOfZeroAndOne) {
    open_focused_window();
    struct Case {
        std::int32_t rate;
        std::optional<std::chrono::nanoseconds> next; // none: the repeat ends at its first deadline
        std::size_t held;
    };
    for (const Case& c : {Case{0, std::nullopt, 0}, Case{1, 1s, 1}}) {
        events_.clear();
        repeat_info(c.rate, 10);
        key(KEY_A, true);
        const auto first = repeat_deadline();
        ASSERT_TRUE(first);
        fire_repeat();
        EXPECT_EQ(repeat_deadline(), c.next ? std::optional(*first + *c.next) : std::nullopt) << c.rate;
        EXPECT_EQ(key_downs().size(), 1 + c.held) << c.rate;
        key(KEY_A, false);
    }
}

TEST_F(WaylandSeatTest, TheRepeatMovesToASecondKeyAndStopsOnLeave) {
    open_focused_window();
    repeat_info(25, 20);
    key(KEY_A, true);
    key(KEY_B, true);
    key(KEY_A, false); // not the repeating key: the repeat of "b" goes on
    fire_repeat();
    fire_repeat();
    auto downs = key_downs();
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[2].keystroke.key, "b");
    EXPECT_TRUE(downs[2].is_held);
    EXPECT_EQ(downs[3].keystroke.key, "b");

    compositor_->run([&] { wl_keyboard_send_leave(compositor_->last("wl_keyboard"), 12, compositor_->last("wl_surface")); });
    sync(client_);
    EXPECT_FALSE(window_->is_active());
    fire_repeat();
    EXPECT_EQ(key_downs().size(), 4u);
    EXPECT_FALSE(client_->keyboard_focus());
}

TEST_F(WaylandSeatTest, DeadKeysComposeThroughMarkedText) {
    open_focused_window("us", "intl");
    // Acute then "e": the accent shows as marked text, then the composed letter replaces it.
    key(KEY_APOSTROPHE, true);
    EXPECT_EQ(client_->keyboard().compose_preedit, "\u00b4");
    key(KEY_E, true);
    EXPECT_EQ(journal_, (std::vector<std::string>{"mark \u00b4", "down '", "down eacute", "insert \u00e9"}));
    EXPECT_EQ(field_, "\u00e9");
    EXPECT_FALSE(client_->keyboard().compose_preedit);

    // Acute then grave: no such sequence, so the acute is committed and the grave starts anew.
    journal_.clear();
    key(KEY_APOSTROPHE, true);
    key(KEY_GRAVE, true);
    EXPECT_EQ(journal_, (std::vector<std::string>{"mark \u00b4", "down '", "insert \u00b4", "mark `",
                                                  "down `"}));
    EXPECT_EQ(field_, "\u00e9\u00b4`");

    // Leaving in the middle of the sequence takes the marked text away before the focus goes.
    journal_.clear();
    compositor_->run([&] { wl_keyboard_send_leave(compositor_->last("wl_keyboard"), 12, compositor_->last("wl_surface")); });
    sync(client_);
    EXPECT_EQ(journal_, (std::vector<std::string>{"insert ", "unfocus"}));
    EXPECT_EQ(field_, "\u00e9\u00b4");
    EXPECT_FALSE(client_->keyboard().compose_preedit);
}

TEST_F(WaylandSeatTest, AKeyWakesAnIdleWindowSoTheFrameworkCanDrawWhatItChanged) {
    open_focused_window();
    int frames = 0;
    std::vector<std::uint8_t> pixels;
    bool draw_next = true; // the framework draws only once it changed
    window_->on_request_frame([&](kelv::FrameRequestOptions) {
        ++frames;
        if (std::exchange(draw_next, false)) {
            const auto [width, height] = drawable_size(window_->content_size(), window_->scale_factor());
            pixels.assign(static_cast<std::size_t>(width) * height * 4, 0x80);
            window_->draw(kelv::FrameBuffer{width, height, width * 4, pixels.data()});
        }
    });
    compositor_->run([&] { compositor_->configure_toplevel(200, 100, {}, 3); });
    sync(client_);
    for (int pass = 0; pass < 20 && window_->state()->frame_state_value != FrameState::idle; ++pass) {
        compositor_->run([&] { compositor_->answer_frame_callbacks(); });
        sync(client_);
        ASSERT_TRUE(loop_->dispatch(50ms));
    }
    ASSERT_EQ(window_->state()->frame_state_value, FrameState::idle);
    const int before = frames;
    key(KEY_A, true);
    ASSERT_TRUE(loop_->dispatch(1000ms));
    EXPECT_EQ(frames, before + 1) << "the idle window asked the framework for a frame";
    EXPECT_EQ(window_->state()->frame_state_value, FrameState::idle) << "nothing changed, nothing drawn";
}

TEST_F(WaylandSeatTest, ClicksCountUpCloseInPlaceAndTheFirstAfterFocusIsTheFirstMouse) {
    open_focused_window();
    std::vector<bool> hover;
    window_->on_hover_change([&](bool hovered) { hover.push_back(hovered); });
    EXPECT_EQ(window_->mouse_position(), (kelv::Point{0, 0}));
    pointer_enter(100, 50);
    EXPECT_EQ(window_->mouse_position(), (kelv::Point{100, 50}));
    // Hover goes to the framework as a change; the window itself answers no hover state.
    EXPECT_EQ(hover, std::vector<bool>{true});
    EXPECT_FALSE(window_->is_hovered());
    // Keyboard focus comes back while the pointer rests on the window: the next press activated it.
    compositor_->run([&] { wl_keyboard_send_leave(compositor_->last("wl_keyboard"), 12, compositor_->last("wl_surface")); });
    compositor_->run([&] { compositor_->send_keyboard_enter(13); });
    sync(client_);
    press(BTN_LEFT);
    press(BTN_LEFT, false);
    move_to(103, 50);
    press(BTN_LEFT);
    press(BTN_LEFT, false);
    press(BTN_RIGHT); // another button starts over
    move_to(109, 50); // 6 px away
    press(BTN_RIGHT);
    press(0x117); // no button of ours: only the serial counts
    const auto downs = events_of<kelv::MouseDownEvent>();
    ASSERT_EQ(downs.size(), 4u);
    const std::pair<kelv::MouseButton, int> expected[] = {
        {kelv::MouseButton::left, 1}, {kelv::MouseButton::left, 2}, {kelv::MouseButton::right, 1},
        {kelv::MouseButton::right, 1}};
    for (std::size_t index = 0; index < downs.size(); ++index) {
        EXPECT_EQ(downs[index].button, expected[index].first) << index;
        EXPECT_EQ(downs[index].click_count, expected[index].second) << index;
        EXPECT_EQ(downs[index].first_mouse, index == 0) << index;
    }
    EXPECT_EQ(downs[1].position, (kelv::Point{103, 50}));
    EXPECT_EQ(events_of<kelv::MouseUpEvent>().back().click_count, 2);
    EXPECT_EQ(client_->latest_serial(SerialKind::pointer_press), 30u);
    EXPECT_EQ(client_->latest_serial(SerialKind::pointer_enter), 20u);

    // Clicks count by the compositor's times of the presses, not by when
    // they are handled: presses handled at once but 600 ms apart are two
    // single clicks, the next one 100 ms later makes a double click.
    for (const std::uint32_t time : {5000u, 5600u, 5700u}) {
        press(BTN_LEFT, true, time);
        press(BTN_LEFT, false, time + 20);
    }
    const auto timed = events_of<kelv::MouseDownEvent>();
    ASSERT_EQ(timed.size(), 7u);
    EXPECT_EQ(timed[4].click_count, 1);
    EXPECT_EQ(timed[5].click_count, 1) << "600 ms apart by the compositor's clock";
    EXPECT_EQ(timed[6].click_count, 2);
    press(BTN_RIGHT, true, 6000); // held again for the leave below

    // Leaving reports where the pointer was and which button it held.
    pointer([&](wl_resource* p) { wl_pointer_send_leave(p, 21, compositor_->last("wl_surface")); });
    const auto exits = events_of<kelv::MouseExitEvent>();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].position, (kelv::Point{109, 50}));
    EXPECT_EQ(exits[0].pressed_button, kelv::MouseButton::right);
    EXPECT_EQ(hover, (std::vector<bool>{true, false}));
    EXPECT_EQ(window_->mouse_position(), (kelv::Point{0, 0}));
}

TEST_F(WaylandSeatTest, AxisEventsOfOneFrameBecomeOneScrollEvent) {
    open_focused_window();
    pointer_enter(10, 10);
    struct Case {
        const char* what;
        bool shift;
        std::function<void(wl_resource*)> send;
        kelv::ScrollDelta delta;
    };
    const auto vertical = WL_POINTER_AXIS_VERTICAL_SCROLL;
    const Case cases[] = {
        {"one wheel notch", false, [&](wl_resource* p) { wl_pointer_send_axis_value120(p, vertical, 120); },
         kelv::ScrollDelta::lines(0, -3)},
        {"a notch with shift", true, [&](wl_resource* p) { wl_pointer_send_axis_value120(p, vertical, 120); },
         kelv::ScrollDelta::lines(-3, 0)},
        {"a finger swipe", false,
         [&](wl_resource* p) {
             wl_pointer_send_axis_source(p, WL_POINTER_AXIS_SOURCE_FINGER);
             wl_pointer_send_axis(p, 0, vertical, wl_fixed_from_int(10));
         },
         kelv::ScrollDelta::pixels(0, -30)},
        {"a wheel's smooth value beside its notch", false,
         [&](wl_resource* p) {
             wl_pointer_send_axis_source(p, WL_POINTER_AXIS_SOURCE_WHEEL);
             wl_pointer_send_axis(p, 0, vertical, wl_fixed_from_int(10));
             wl_pointer_send_axis_value120(p, vertical, -60);
         },
         kelv::ScrollDelta::lines(0, 1.5f)},
        {"smooth and notched values in one frame", false,
         [&](wl_resource* p) {
             wl_pointer_send_axis_source(p, WL_POINTER_AXIS_SOURCE_FINGER);
             wl_pointer_send_axis(p, 0, WL_POINTER_AXIS_HORIZONTAL_SCROLL, wl_fixed_from_int(-2));
             wl_pointer_send_axis_value120(p, vertical, 120);
         },
         kelv::ScrollDelta::pixels(6, 0)},
    };
    for (const auto& c : cases) {
        compositor_->run([&] {
            wl_keyboard_send_modifiers(compositor_->last("wl_keyboard"), 11, c.shift ? 1 : 0, 0, 0, 0);
        });
        events_.clear();
        pointer(c.send);
        const auto scrolls = events_of<kelv::ScrollWheelEvent>();
        ASSERT_EQ(scrolls.size(), 1u) << c.what;
        EXPECT_EQ(scrolls[0].delta.unit, c.delta.unit) << c.what;
        EXPECT_EQ(scrolls[0].delta.delta, c.delta.delta) << c.what;
        EXPECT_EQ(scrolls[0].position, (kelv::Point{10, 10})) << c.what;
    }
}

TEST_F(WaylandSeatTest, OurOwnSelectionIsOfferedAsTextAndReadBackFromMemory) {
    open_focused_window();
    vorna::testing::LoggedLines logged;
    client_->write_to_clipboard(kelv::ClipboardItem::text("before any press"));
    sync(client_);
    EXPECT_TRUE(compositor_->requests_named("wl_data_device.set_selection").empty());
    EXPECT_TRUE(logged.contains("Skipping Wayland clipboard ownership request because no keyboard or pointer press "
                                "serial has been received"));

    key(KEY_A, true, 77);
    const kelv::ClipboardItem item{{kelv::ClipboardString{"/home/copied", "{\"kind\":\"path\"}"}}};
    client_->write_to_clipboard(item);
    sync(client_);
    const std::string marker = "pid/" + std::to_string(::getpid());
    EXPECT_EQ(compositor_->requests_named("wl_data_source.offer"),
              (std::vector<std::string>{"wl_data_source.offer \"text/plain;charset=utf-8\"",
                                        "wl_data_source.offer \"UTF8_STRING\"", "wl_data_source.offer \"text/plain\"",
                                        "wl_data_source.offer \"" + marker + "\""}));
    EXPECT_EQ(compositor_->requests_named("wl_data_device.set_selection"),
              (std::vector<std::string>{"wl_data_device.set_selection @wl_data_source 77"}));

    // The compositor hands our own selection back: it is answered from memory, metadata and all.
    compositor_->run([&] { compositor_->offer_selection({{"text/plain", "other"}, {marker, std::nullopt}}); });
    sync(client_);
    EXPECT_EQ(client_->read_from_clipboard(), item);
    EXPECT_TRUE(compositor_->requests_named("wl_data_offer.receive").empty());

    // Pastes into other programs get the text for the types we offered and nothing for any other.
    for (const auto& [type, expected] : {std::pair{"text/plain", "/home/copied"}, std::pair{"image/png", ""}}) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        compositor_->run([&] { wl_data_source_send_send(compositor_->last("wl_data_source"), type, ends[1]); });
        ::close(ends[1]);
        sync(client_);
        for (int pass = 0; pass < 5; ++pass) {
            ASSERT_TRUE(loop_->dispatch(10ms));
        }
        EXPECT_EQ(read_pipe_to_end(ends[0]), expected) << type;
    }

    // Without a focused window a write changes nothing.
    compositor_->run([&] { wl_keyboard_send_leave(compositor_->last("wl_keyboard"), 12, compositor_->last("wl_surface")); });
    sync(client_);
    client_->write_to_clipboard(kelv::ClipboardItem::text("unfocused"));
    sync(client_);
    EXPECT_EQ(compositor_->requests_named("wl_data_device.set_selection").size(), 1u);
    EXPECT_EQ(client_->clipboard().clipboard.own_contents, item);
}

TEST_F(WaylandSeatTest, AnotherProgramsSelectionIsReadOnceInTheFirstUsableType) {
    open_focused_window();
    vorna::testing::LoggedLines logged;
    const std::string png = "\x89PNG\r\n\x1a\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::optional<std::string>>> offered;
        kelv::ClipboardItem read;
        std::vector<std::string> received;
    };
    const auto image = kelv::ClipboardItem{{kelv::ClipboardImage{
        kelv::ImageFormat::png, std::vector<std::uint8_t>(png.begin(), png.end()),
        kelv::image_id(std::vector<std::uint8_t>(png.begin(), png.end()))}}};
    const Case cases[] = {
        {"text with CR LF line ends", {{"image/png", png}, {"UTF8_STRING", "one\r\ntwo\r"}},
         kelv::ClipboardItem::text("one\ntwo\r"), {"wl_data_offer.receive \"UTF8_STRING\""}},
        {"plain text is not read as text", {{"text/plain", "words"}, {"image/png", png}}, image,
         {"wl_data_offer.receive \"image/png\""}},
        {"text that is not UTF-8", {{"text/plain;charset=utf-8", "\xff\xfe"}, {"image/png", png}}, image,
         {"wl_data_offer.receive \"text/plain;charset=utf-8\"", "wl_data_offer.receive \"image/png\""}},
    };
    for (const auto& c : cases) {
        compositor_->clear_requests();
        compositor_->run([&] { compositor_->offer_selection(c.offered); });
        sync(client_);
        EXPECT_EQ(client_->read_from_clipboard(), c.read) << c.what;
        EXPECT_EQ(client_->read_from_clipboard(), c.read) << c.what << ": the second read is the cached one";
        EXPECT_EQ(compositor_->requests_named("wl_data_offer.receive"), c.received) << c.what;
    }
    EXPECT_TRUE(logged.contains("ERROR kelv_linux::linux::wayland::clipboard Failed to convert clipboard content to "
                                "UTF-8: "));
}

TEST_F(WaylandSeatTest, AnOwnerThatNeverAnswersCostsOneDeadlineAndOneLogLine) {
    open_focused_window();
    vorna::testing::LoggedLines logged;
    compositor_->run([&] {
        compositor_->offer_selection({{"UTF8_STRING", std::nullopt}, {"image/png", std::nullopt}});
    });
    sync(client_);
    EXPECT_EQ(client_->read_from_clipboard(), std::nullopt);
    EXPECT_EQ(compositor_->requests_named("wl_data_offer.receive"),
              (std::vector<std::string>{"wl_data_offer.receive \"UTF8_STRING\""}));
    EXPECT_EQ(logged.snapshot_of("kelv_linux::linux::wayland"), (std::vector<std::string>{"ERROR kelv_linux::linux::wayland::clipboard error reading "
                                                           "clipboard pipe: timed out waiting for data on pipe after 4s"}));
}

} // namespace
} // namespace kelv::linux_platform
