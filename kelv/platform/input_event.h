#pragma once
// The input events a platform window delivers to the framework. Positions are logical
// pixels relative to the window's content.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "kelv/geometry/geometry.h"
#include "kelv/platform/keystroke.h"

namespace kelv {

enum class MouseButton : uint8_t { left, right, middle, back, forward };

enum class TouchPhase : uint8_t { started, moved, ended };

struct KeyDownEvent {
    Keystroke keystroke;
    bool is_held = false;  // auto-repeat
    bool prefer_character_input = false;
};

struct KeyUpEvent {
    Keystroke keystroke;
};

struct ModifiersChangedEvent {
    Modifiers modifiers;
    bool capslock = false;
};

struct MouseDownEvent {
    MouseButton button = MouseButton::left;
    Point position;
    Modifiers modifiers;
    int click_count = 1;
    bool first_mouse = false;  // the click that activated the window
};

struct MouseUpEvent {
    MouseButton button = MouseButton::left;
    Point position;
    Modifiers modifiers;
    int click_count = 1;
};

struct MouseMoveEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

struct MouseExitEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

// A wheel step counts in lines; touchpads and kinetic scrolling report pixels.
struct ScrollDelta {
    enum class Unit : uint8_t { lines, pixels };
    Unit unit = Unit::lines;
    Point delta;

    static ScrollDelta lines(float x, float y) { return {Unit::lines, {x, y}}; }
    static ScrollDelta pixels(float x, float y) { return {Unit::pixels, {x, y}}; }
    // Converts to pixels; a line counts as `line_height` pixels.
    Point pixel_delta(float line_height) const {
        return unit == Unit::pixels ? delta : Point{delta.x * line_height, delta.y * line_height};
    }
};

struct ScrollWheelEvent {
    Point position;
    ScrollDelta delta;
    Modifiers modifiers;
    TouchPhase touch_phase = TouchPhase::moved;
};

struct PinchEvent {
    Point position;
    float delta = 0;  // change of scale since the last event
    Modifiers modifiers;
    TouchPhase phase = TouchPhase::moved;
};

// Files dragged onto a window from another program.
struct FileDropEvent {
    struct Entered {
        Point position;
        std::vector<std::filesystem::path> paths;
    };
    struct Pending {
        Point position;
    };
    struct Submitted {
        Point position;
    };
    struct Exited {};
    std::variant<Entered, Pending, Submitted, Exited> phase;
};

// A drag of files out to another program (PlatformWindow::start_drag_out)
// ended: dropped on a program that took the files (and whether it copied
// them), or given up (released over no taker, refused, or no answer).
struct DragOutEnded {
    bool dropped = false;
    bool copied = false;
};

using InputEvent = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, MouseDownEvent, MouseUpEvent,
                                MouseMoveEvent, MouseExitEvent, ScrollWheelEvent, PinchEvent, FileDropEvent,
                                DragOutEnded>;

// What the framework answers to one delivered input event.
struct DispatchEventResult {
    bool propagate = true;            // false when a handler stopped the event
    bool default_prevented = false;   // true when the event was handled
};

}  // namespace kelv
