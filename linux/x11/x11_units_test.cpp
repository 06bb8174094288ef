// The X11 backend's rules that need no server: scale factors, refresh
// intervals, click counting, wheel buttons, scroll valuators, the grouping
// of one drained batch, and uri lists of drops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "linux/x11/event_batch.h"
#include "linux/x11/pointer.h"
#include "linux/x11/scale.h"
#include "linux/x11/xdnd.h"
#include "linux/x11/xkb_protocol.h"

namespace kelv::linux_platform {
namespace {

TEST(X11ScaleTest, ScaleFactorFromMonitorSize) {
    struct Case {
        std::uint32_t w, h, wmm, hmm;
        float scale;
    };
    const Case cases[] = {
        {3840, 2160, 600, 340, 20.0f / 12.0f}, // 20.245 rounds to 20
        {1920, 1080, 530, 300, 1.0f},          // 88 DPI is raised to 1
        {2560, 1440, 597, 336, 14.0f / 12.0f},
        {3840, 2160, 344, 194, 35.0f / 12.0f},
        {3840, 2160, 10, 10, 1.0f}, // above 20 counts as 1
        {1920, 1080, 0, 0, 1.0f},   // no area
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(scale_factor_from_size(c.w, c.h, c.wmm, c.hmm), c.scale) << c.w << "x" << c.h << " " << c.wmm;
    }
}

TEST(X11ScaleTest, OverrideVariableParses) {
    using Kind = ScaleOverride::Kind;
    struct Case {
        const char* value;
        std::optional<Kind> kind; // none: refused
        float factor;
        std::string message;
    };
    const std::string normal = " must be a positive normal number or `randr`. Got `";
    const Case cases[] = {
        {nullptr, Kind::none, 1, ""},
        {"", Kind::none, 1, ""},
        {"2", Kind::fixed, 2, ""},
        {"1.25", Kind::fixed, 1.25f, ""},
        {"RandR", Kind::randr, 1, ""},
        {"0", std::nullopt, 0, "`KELV_X11_SCALE_FACTOR`" + normal + "0`"},
        {"-1", std::nullopt, 0, "`KELV_X11_SCALE_FACTOR`" + normal + "-1`"},
        {"inf", std::nullopt, 0, "`KELV_X11_SCALE_FACTOR`" + normal + "inf`"},
        {"1e-40", std::nullopt, 0, "`KELV_X11_SCALE_FACTOR`" + normal + "1e-40`"},
        {"abc", std::nullopt, 0, "`KELV_X11_SCALE_FACTOR` must be a positive number or `randr`. Got `abc`"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_scale_override(c.value);
        const std::string name = c.value ? c.value : "(unset)";
        if (!c.kind) {
            ASSERT_FALSE(parsed) << name;
            EXPECT_EQ(parsed.error(), c.message);
            continue;
        }
        ASSERT_TRUE(parsed) << name;
        EXPECT_EQ(parsed->kind, *c.kind) << name;
        if (*c.kind == Kind::fixed) {
            EXPECT_FLOAT_EQ(parsed->factor, c.factor) << name;
        }
    }
}

TEST(X11ScaleTest, RefreshIntervalOfAMode) {
    using std::chrono::microseconds;
    EXPECT_EQ(refresh_interval_of_mode(148'500'000, 2200, 1125), microseconds(16'666)); // 60 Hz
    EXPECT_EQ(refresh_interval_of_mode(297'000'000, 2200, 1125), microseconds(8'333));  // 120 Hz
    EXPECT_EQ(refresh_interval_of_mode(0, 2200, 1125), microseconds(16'000));
    EXPECT_EQ(refresh_interval_of_mode(148'500'000, 0, 1125), microseconds(16'000));
    // A clock so slow the rate computes to 0 mHz counts like a zero field.
    EXPECT_EQ(refresh_interval_of_mode(1, 65535, 65535), microseconds(16'000));
}

TEST(X11PointerTest, WheelButtonsAndModifierMasks) {
    struct Case {
        std::uint32_t button;
        bool shift;
        kelv::Point delta;
    };
    const Case cases[] = {{4, false, {0, 3}},  {4, true, {3, 0}},  {5, false, {0, -3}}, {5, true, {-3, 0}},
                          {6, false, {3, 0}},  {6, true, {0, 0}},  {7, false, {-3, 0}}, {7, true, {0, 0}}};
    for (const auto& c : cases) {
        EXPECT_EQ(wheel_button_delta(c.button, c.shift), c.delta) << c.button << " shift " << c.shift;
    }
    EXPECT_EQ(modifiers_from_state(0x1 | 0x4 | 0x8 | 0x40),
              (kelv::Modifiers{.control = true, .alt = true, .shift = true, .platform = true}));
    EXPECT_EQ(modifiers_from_state(0x2 | 0x10), kelv::Modifiers{}) << "caps and num lock are no modifiers";
    EXPECT_EQ(mouse_button_from_xi(8), kelv::MouseButton::back);
    EXPECT_EQ(mouse_button_from_xi(10), std::nullopt);
    const std::uint32_t left_and_right[] = {(1u << 1) | (1u << 3)};
    EXPECT_EQ(pressed_button_from_mask(left_and_right), kelv::MouseButton::left);
    EXPECT_EQ(pressed_button_from_mask({}), std::nullopt);
}

TEST(X11PointerTest, SmoothScrollFirstReportOnlySetsTheBase) {
    ScrollDevice device{ScrollAxis{2, 3.0 / 120.0, std::nullopt}, ScrollAxis{3, 3.0 / 15.0, std::nullopt}};
    const std::uint32_t vertical_only[] = {1u << 3};
    const xcb_input_fp3232_t first[] = {{150, 0}};
    EXPECT_EQ(scroll_delta(device, vertical_only, first), std::nullopt);
    const xcb_input_fp3232_t second[] = {{135, 1u << 31}}; // 135.5
    auto delta = scroll_delta(device, vertical_only, second);
    ASSERT_TRUE(delta);
    EXPECT_FLOAT_EQ(delta->y, (150.0f - 135.5f) * 0.2f);
    EXPECT_FLOAT_EQ(delta->x, 0.0f);

    ScrollDevices devices{{7, device}};
    reset_all_scroll_positions(devices);
    const xcb_input_fp3232_t after[] = {{100, 0}};
    EXPECT_EQ(scroll_delta(devices[7], vertical_only, after), std::nullopt) << "a reset axis re-bases";

    const std::uint32_t three_bits[] = {0b111};
    EXPECT_EQ(scroll_delta(device, three_bits, first), std::nullopt) << "fewer values than mask bits";
}

// Events as XCB hands them over: malloc'ed, 32 bytes.
XcbEvent key_event(std::uint8_t type, std::uint8_t keycode, std::uint32_t time) {
    auto* event = static_cast<xcb_key_press_event_t*>(std::calloc(1, 32));
    event->response_type = type;
    event->detail = keycode;
    event->time = time;
    return XcbEvent(reinterpret_cast<xcb_generic_event_t*>(event));
}
XcbEvent plain_event(std::uint8_t type, std::uint8_t pad0 = 0, xcb_window_t window = 0) {
    auto* event = static_cast<xcb_generic_event_t*>(std::calloc(1, 32));
    event->response_type = type;
    event->pad0 = pad0;
    if (type == XCB_EXPOSE) {
        reinterpret_cast<xcb_expose_event_t*>(event)->window = window;
    }
    return XcbEvent(event);
}

std::string describe(const std::vector<XcbEvent>& events, std::uint8_t xkb_base) {
    std::string out;
    for (const auto& event : events) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            out += (type == XCB_KEY_PRESS ? "P" : "R") + std::to_string(key->detail) + "@" + std::to_string(key->time) + " ";
        } else if (type == xkb_base) {
            out += "keymap" + std::to_string(event->pad0) + " ";
        } else {
            out += "event" + std::to_string(type) + " ";
        }
    }
    return out;
}

TEST(X11EventBatchTest, AutoRepeatPairsAreDroppedAndKeymapChangesCoalesce) {
    constexpr std::uint8_t xkb = 85;
    struct Case {
        const char* name;
        std::function<void(EventBatch&)> feed;
        std::string expected;
    };
    const Case cases[] = {
        {"held key: release and press at the same time",
         [](EventBatch& b) {
             b.add(key_event(XCB_KEY_PRESS, 38, 100));
             b.add(key_event(XCB_KEY_RELEASE, 38, 130));
             b.add(key_event(XCB_KEY_PRESS, 38, 130));
             b.add(key_event(XCB_KEY_RELEASE, 38, 160));
             b.add(key_event(XCB_KEY_PRESS, 38, 160));
         },
         "P38@100 P38@130 P38@160 "},
        {"20 ms apart is still a repeat", [](EventBatch& b) {
             b.add(key_event(XCB_KEY_RELEASE, 38, 100));
             b.add(key_event(XCB_KEY_PRESS, 38, 120));
         }, "P38@120 "},
        {"21 ms apart is a new press", [](EventBatch& b) {
             b.add(key_event(XCB_KEY_RELEASE, 38, 100));
             b.add(key_event(XCB_KEY_PRESS, 38, 121));
         }, "R38@100 P38@121 "},
        {"a press stamped before the release counts as 0 ms", [](EventBatch& b) {
             b.add(key_event(XCB_KEY_RELEASE, 38, 100));
             b.add(key_event(XCB_KEY_PRESS, 38, 90));
         }, "P38@90 "},
        {"another key's press keeps the release", [](EventBatch& b) {
             b.add(key_event(XCB_KEY_RELEASE, 38, 100));
             b.add(key_event(XCB_KEY_PRESS, 39, 100));
         }, "R38@100 P39@100 "},
        {"two releases together both arrive, the last at the end", [](EventBatch& b) {
             b.add(key_event(XCB_KEY_RELEASE, 38, 100));
             b.add(key_event(XCB_KEY_RELEASE, 39, 100));
         }, "R38@100 R39@100 "},
        {"five keymap notifications become the last, before the next key", [](EventBatch& b) {
             b.add(key_event(XCB_KEY_RELEASE, 38, 100));
             for (int i = 0; i < 4; ++i) b.add(plain_event(xkb, XCB_XKB_MAP_NOTIFY));
             b.add(plain_event(xkb, XCB_XKB_NEW_KEYBOARD_NOTIFY));
             b.add(plain_event(XCB_FOCUS_IN));
             b.add(key_event(XCB_KEY_PRESS, 40, 200));
         }, "R38@100 event9 keymap0 P40@200 "},
        {"a pending keymap change goes at the end", [](EventBatch& b) {
             b.add(plain_event(xkb, XCB_XKB_MAP_NOTIFY));
             b.add(plain_event(XCB_FOCUS_IN));
         }, "event9 keymap1 "},
        {"state notifications are ordinary events", [](EventBatch& b) {
             b.add(plain_event(xkb, XCB_XKB_STATE_NOTIFY));
         }, "keymap2 "},
    };
    for (const auto& c : cases) {
        EventBatch batch(xkb);
        c.feed(batch);
        EXPECT_EQ(describe(batch.take_events(), xkb), c.expected) << c.name;
    }
}

TEST(X11EventBatchTest, ExposeEventsBecomeOneRepaintPerWindow) {
    EventBatch batch(0);
    for (int i = 0; i < 3; ++i) batch.add(plain_event(XCB_EXPOSE, 0, 7));
    batch.add(plain_event(XCB_EXPOSE, 0, 9));
    batch.add(plain_event(XCB_FOCUS_IN));
    EXPECT_EQ(batch.take_exposed(), (std::set<xcb_window_t>{7, 9}));
    EXPECT_EQ(batch.take_events().size(), 1u);
}

} // namespace
} // namespace kelv::linux_platform
