// The input method and touchpad pinches against the recording compositor:
// text-input-v3 events go in as the compositor's, and what reaches the
// window's text field and what the client asks of the input method are read back.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>
#include <variant>
#include <vector>

#include "linux/wayland/protocols/pointer-gestures-unstable-v1-server.h"
#include "linux/wayland/protocols/text-input-unstable-v3-server.h"
#include "testing/wayland_client_fixture.h"

namespace kelv::linux_platform {
namespace {

using vorna::testing::usual_globals;

// A text field that journals what is done to it and reports its caret where the test puts it.
class CaretField : public kelv::TextInputHandler {
public:
    CaretField(std::vector<std::string>& journal, std::optional<kelv::Bounds>& caret)
        : journal_(journal), caret_(caret) {}
    std::optional<kelv::TextRange> selected_text_range() override { return kelv::TextRange{0, 0}; }
    std::optional<kelv::TextRange> marked_text_range() override { return marked_; }
    std::optional<std::string> text_for_range(kelv::TextRange) override { return std::string(); }
    void replace_text_in_range(std::optional<kelv::TextRange>, std::string_view text) override {
        journal_.push_back("insert " + std::string(text));
        marked_.reset();
    }
    void replace_and_mark_text_in_range(std::optional<kelv::TextRange>, std::string_view text,
                                        std::optional<kelv::TextRange>) override {
        journal_.push_back("mark " + std::string(text));
        marked_ = kelv::TextRange{0, text.size()};
    }
    void unmark_text() override {
        journal_.push_back("unmark");
        marked_.reset();
    }
    std::optional<kelv::Bounds> bounds_for_range(kelv::TextRange) override { return caret_; }

private:
    std::vector<std::string>& journal_;
    std::optional<kelv::Bounds>& caret_;
    std::optional<kelv::TextRange> marked_;
};

class WaylandTextInputTest : public WaylandClientTest {
protected:
    void SetUp() override {
        WaylandClientTest::SetUp();
        auto globals = usual_globals();
        globals.push_back({"zwp_text_input_manager_v3", 1});
        globals.push_back({"zwp_pointer_gestures_v1", 3});
        start_compositor(globals);
        auto connected = connect();
        ASSERT_TRUE(connected) << connected.error().chain();
        client_ = *connected;
        window_ = open(*client_, {.bounds = {{0, 0}, {200, 100}}});
        window_->on_input([this](kelv::InputEvent event) {
            events_.push_back(event);
            return kelv::DispatchEventResult{};
        });
        window_->set_input_handler(std::make_unique<CaretField>(journal_, caret_));
        compositor_->run([&] {
            surface_ = compositor_->last("wl_surface");
            wl_seat_send_capabilities(compositor_->last("wl_seat"),
                                      WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER);
        });
        sync(client_);
        compositor_->run([&] {
            compositor_->send_keyboard_enter(1);
            wl_pointer_send_enter(compositor_->last("wl_pointer"), 2, surface_, wl_fixed_from_int(30),
                                  wl_fixed_from_int(40));
        });
        sync(client_);
        ASSERT_TRUE(client_->process_events()); // the field has the focus: the input method goes on
        EXPECT_EQ(client_->text_input().enabled, true);
        sync(client_);
        events_.clear();
        compositor_->clear_requests();
    }
    void send(const std::function<void(wl_resource*)>& event, const char* interface = "zwp_text_input_v3") {
        compositor_->run([&] { event(compositor_->last(interface)); });
        sync(client_);
    }
    std::vector<std::string> text_input_requests() {
        sync(client_);
        auto found = compositor_->requests_named("zwp_text_input_v3.");
        compositor_->clear_requests();
        return found;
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

    std::shared_ptr<WaylandClient> client_;
    std::unique_ptr<WaylandWindow> window_;
    wl_resource* surface_ = nullptr;
    std::vector<kelv::InputEvent> events_;
    std::vector<std::string> journal_;
    std::optional<kelv::Bounds> caret_ = kelv::Bounds{{10.7f, 20.2f}, {2, 16}};
};

TEST_F(WaylandTextInputTest, TheSeatMakesTheTextInputWithTheKeyboardAndThePinchWithThePointer) {
    send([](wl_resource* text_input) { zwp_text_input_v3_send_preedit_string(text_input, "ni", 0, 2); });
    EXPECT_TRUE(client_->text_input().composing);
    send([](wl_resource* seat) { wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER); },
         "wl_seat");
    EXPECT_EQ(compositor_->requests(), (std::vector<std::string>{
                                           "wl_seat.get_keyboard",
                                           "zwp_text_input_v3.destroy",
                                           "zwp_text_input_manager_v3.get_text_input @wl_seat",
                                           "wl_keyboard.release",
                                           "wl_seat.get_pointer",
                                           "wl_pointer.release",
                                           "zwp_pointer_gesture_pinch_v1.destroy",
                                           "zwp_pointer_gestures_v1.get_pinch_gesture @wl_pointer",
                                       }));
    // The new text input starts with no composition of the old one.
    EXPECT_FALSE(client_->text_input().composing);
    EXPECT_FALSE(client_->text_input().preedit);
}

TEST_F(WaylandTextInputTest, InputMethodTextBecomesMarkedTextKeysAndInserts) {
    send([&](wl_resource* text_input) { zwp_text_input_v3_send_enter(text_input, surface_); });
    EXPECT_EQ(text_input_requests(), (std::vector<std::string>{
                                         "zwp_text_input_v3.enable",
                                         "zwp_text_input_v3.set_content_type 0 0",
                                         "zwp_text_input_v3.set_cursor_rectangle 10 20 2 16",
                                         "zwp_text_input_v3.commit",
                                     }));

    auto preedit_done = [&](const char* text, std::uint32_t serial) {
        send([&](wl_resource* text_input) {
            zwp_text_input_v3_send_preedit_string(text_input, text, 0, 0);
            zwp_text_input_v3_send_done(text_input, serial);
        });
    };
    // A new serial: the caret goes to the input method without a commit.
    preedit_done("ni", 5);
    EXPECT_EQ(text_input_requests(), std::vector<std::string>{"zwp_text_input_v3.set_cursor_rectangle 10 20 2 16"});
    // The same serial: only a caret that moved is sent, and then committed.
    preedit_done("nih", 5);
    EXPECT_TRUE(text_input_requests().empty());
    caret_ = kelv::Bounds{{14, 20}, {2, 16}};
    preedit_done("niho", 5);
    EXPECT_EQ(text_input_requests(), (std::vector<std::string>{"zwp_text_input_v3.set_cursor_rectangle 14 20 2 16",
                                                                "zwp_text_input_v3.commit"}));
    EXPECT_EQ(journal_, (std::vector<std::string>{"mark ni", "mark nih", "mark niho"}));
    EXPECT_TRUE(client_->text_input().composing);

    // Committed text: one byte as a key, more as an insert; a done without pre-edit clears the marked text.
    journal_.clear();
    send([](wl_resource* text_input) {
        zwp_text_input_v3_send_commit_string(text_input, "a");
        zwp_text_input_v3_send_commit_string(text_input, "가");
        zwp_text_input_v3_send_done(text_input, 6);
    });
    EXPECT_FALSE(client_->text_input().composing);
    EXPECT_EQ(client_->latest_serial(SerialKind::input_method), 6u);
    const auto keys = events_of<kelv::KeyDownEvent>();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keystroke.key, "a");
    EXPECT_EQ(keys[0].keystroke.key_char, "a");
    EXPECT_EQ(keys[0].keystroke.modifiers, kelv::Modifiers{});
    EXPECT_FALSE(keys[0].is_held);
    // The key nobody handled types its character, as a typed key does.
    EXPECT_EQ(journal_, (std::vector<std::string>{"insert a", "insert 가"}));

    send([&](wl_resource* text_input) { zwp_text_input_v3_send_leave(text_input, surface_); });
    EXPECT_EQ(text_input_requests(), (std::vector<std::string>{"zwp_text_input_v3.disable", "zwp_text_input_v3.commit"}));
    EXPECT_EQ(client_->text_input().enabled, false);
}

TEST_F(WaylandTextInputTest, TheInputMethodIsOnOnlyWhileAFieldHasTheFocus) {
    // The framework installs its handler while a text field has the focus.
    auto field = window_->take_input_handler();
    ASSERT_TRUE(client_->process_events());
    EXPECT_EQ(text_input_requests(), (std::vector<std::string>{"zwp_text_input_v3.disable", "zwp_text_input_v3.commit"}));
    ASSERT_TRUE(client_->process_events()); // no change: nothing sent
    EXPECT_TRUE(text_input_requests().empty());
    window_->set_input_handler(std::move(field));
    ASSERT_TRUE(client_->process_events());
    EXPECT_EQ(text_input_requests(), (std::vector<std::string>{
                                         "zwp_text_input_v3.enable",
                                         "zwp_text_input_v3.set_content_type 0 0",
                                         "zwp_text_input_v3.set_cursor_rectangle 10 20 2 16",
                                         "zwp_text_input_v3.commit",
                                     }));
}

TEST_F(WaylandTextInputTest, AMovedCaretIsSentOnceWhileTheWindowHasTheKeyboard) {
    const auto& window = *window_->state();
    client_->update_text_input_caret(window, {{10.9f, 20}, {2, 16}}); // as cached when the input method went on
    client_->update_text_input_caret(window, {{30, 20}, {2, 16}});
    client_->update_text_input_caret(window, {{30, 20}, {2, 16}});
    EXPECT_EQ(text_input_requests(), (std::vector<std::string>{"zwp_text_input_v3.set_cursor_rectangle 30 20 2 16",
                                                                "zwp_text_input_v3.commit"}));
    send([&](wl_resource* keyboard) { wl_keyboard_send_leave(keyboard, 7, surface_); }, "wl_keyboard");
    client_->update_text_input_caret(window, {{50, 20}, {2, 16}});
    EXPECT_TRUE(text_input_requests().empty());
}

TEST_F(WaylandTextInputTest, AClickDuringACompositionRestartsTheInputMethodAndKeepsTheText) {
    send([&](wl_resource* text_input) {
        zwp_text_input_v3_send_enter(text_input, surface_);
        zwp_text_input_v3_send_preedit_string(text_input, "ni", 0, 0);
        zwp_text_input_v3_send_done(text_input, 3);
    });
    text_input_requests();
    journal_.clear();
    send([](wl_resource* pointer) { wl_pointer_send_button(pointer, 9, 0, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED); },
         "wl_pointer");
    EXPECT_EQ(text_input_requests(), (std::vector<std::string>{
                                         "zwp_text_input_v3.disable",
                                         "zwp_text_input_v3.commit",
                                         "zwp_text_input_v3.enable",
                                         "zwp_text_input_v3.set_content_type 0 0",
                                         "zwp_text_input_v3.set_cursor_rectangle 10 20 2 16",
                                         "zwp_text_input_v3.commit",
                                     }));
    // The pre-edit text stays as typed text, and the click lands after it.
    EXPECT_EQ(journal_, std::vector<std::string>{"unmark"});
    EXPECT_EQ(events_of<kelv::MouseDownEvent>().size(), 1u);
}

TEST_F(WaylandTextInputTest, APinchSendsScaleChangesToTheWindowUnderThePointer) {
    auto pinch = [&](const std::function<void(wl_resource*)>& event) { send(event, "zwp_pointer_gesture_pinch_v1"); };
    auto update = [](double scale) {
        return [scale](wl_resource* gesture) {
            zwp_pointer_gesture_pinch_v1_send_update(gesture, 0, 0, 0, wl_fixed_from_double(scale), 0);
        };
    };
    pinch([&](wl_resource* gesture) { zwp_pointer_gesture_pinch_v1_send_begin(gesture, 1, 0, surface_, 2); });
    pinch(update(1.25));
    pinch(update(1.5));
    pinch([](wl_resource* gesture) { zwp_pointer_gesture_pinch_v1_send_end(gesture, 2, 0, 1); }); // cancelled
    const auto pinches = events_of<kelv::PinchEvent>();
    ASSERT_EQ(pinches.size(), 4u);
    const std::pair<float, kelv::TouchPhase> expected[] = {{0.0f, kelv::TouchPhase::started},
                                                          {0.25f, kelv::TouchPhase::moved},
                                                          {0.25f, kelv::TouchPhase::moved},
                                                          {0.0f, kelv::TouchPhase::ended}};
    for (std::size_t i = 0; i < pinches.size(); ++i) {
        EXPECT_FLOAT_EQ(pinches[i].delta, expected[i].first) << i;
        EXPECT_EQ(pinches[i].phase, expected[i].second) << i;
        EXPECT_EQ(pinches[i].position, (kelv::Point{30, 40})) << i;
    }

    // Without a window under the pointer a pinch changes nothing.
    pinch([&](wl_resource* gesture) { zwp_pointer_gesture_pinch_v1_send_begin(gesture, 3, 0, surface_, 2); });
    pinch(update(1.75));
    send([&](wl_resource* pointer) { wl_pointer_send_leave(pointer, 4, surface_); }, "wl_pointer");
    events_.clear();
    pinch(update(3.0));
    pinch([](wl_resource* gesture) { zwp_pointer_gesture_pinch_v1_send_end(gesture, 5, 0, 0); });
    EXPECT_TRUE(events_of<kelv::PinchEvent>().empty());
    EXPECT_EQ(client_->pinch_scale(), 1.75f);
}

} // namespace
} // namespace kelv::linux_platform
