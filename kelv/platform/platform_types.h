#pragma once
// Small value types shared by the platform and window interfaces.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kelv/geometry/geometry.h"

namespace kelv {

// The framework's identity of a window; stable for the window's life and never reused.
struct WindowId {
    uint64_t value = 0;
    friend bool operator==(WindowId, WindowId) = default;
    friend auto operator<=>(WindowId, WindowId) = default;
};

struct DisplayId {
    uint32_t value = 0;
    friend bool operator==(DisplayId, DisplayId) = default;
};

enum class WindowAppearance : uint8_t { light = 0, vibrant_light = 1, dark = 2, vibrant_dark = 3 };

enum class WindowBackgroundAppearance : uint8_t { opaque = 0, transparent = 1, blurred = 2 };

enum class WindowButton : uint8_t { minimize = 0, maximize = 1, close = 2 };

// Which title-bar buttons the desktop puts on each side.
struct WindowButtonLayout {
    std::array<std::optional<WindowButton>, 3> left{};
    std::array<std::optional<WindowButton>, 3> right{WindowButton::minimize, WindowButton::maximize,
                                                     WindowButton::close};
    friend bool operator==(const WindowButtonLayout&, const WindowButtonLayout&) = default;
};

// Pointer cursor shapes; the values are fixed because platforms map them by number.
enum class CursorStyle : uint8_t {
    arrow = 0,
    ibeam = 1,
    crosshair = 2,
    closed_hand = 3,
    open_hand = 4,
    pointing_hand = 5,
    resize_left = 6,
    resize_right = 7,
    resize_left_right = 8,
    resize_up = 9,
    resize_down = 10,
    resize_up_down = 11,
    resize_up_left_down_right = 12,
    resize_up_right_down_left = 13,
    resize_column = 14,
    resize_row = 15,
    ibeam_vertical = 16,
    operation_not_allowed = 17,
    drag_link = 18,
    drag_copy = 19,
    contextual_menu = 20,
};

enum class WindowKind : uint8_t { normal, popup, anchored_popup, floating, layer_shell, dialog };

// Where a window is, and whether it fills the screen.
struct WindowBounds {
    enum class State : uint8_t { windowed, maximized, fullscreen };
    State state = State::windowed;
    Bounds bounds;
    friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// Client-side decorations draw their own title bar; tiling says which edges touch others.
struct Tiling {
    bool top = false, right = false, bottom = false, left = false;
    friend bool operator==(const Tiling&, const Tiling&) = default;
};
struct WindowDecorations {
    enum class Kind : uint8_t { client = 1, server = 2 };
    Kind kind = Kind::server;
    Tiling tiling;
    friend bool operator==(const WindowDecorations&, const WindowDecorations&) = default;
};
enum class DecorationsRequest : uint8_t { client, server };

struct WindowControls {
    bool fullscreen = true;
    bool maximize = true;
    bool minimize = true;
    bool window_menu = true;
    friend bool operator==(const WindowControls&, const WindowControls&) = default;
};

enum class ResizeEdge : uint8_t { top, top_right, right, bottom_right, bottom, bottom_left, left, top_left };

// An RGBA picture, 8 bits a channel, rows without padding.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Where an anchored popup goes: the area of its parent it belongs to, and how the
// desktop may move it when it does not fit. `anchor` (the point of that area the
// popup attaches to) and `gravity` (the direction it extends in) take the values
// none 0, top 1, bottom 2, left 3, right 4, top-left 5, bottom-left 6, top-right 7,
// bottom-right 8.
struct PopupPlacement {
    Bounds anchor_rect;  // in the parent's content coordinates
    Point offset;
    uint32_t constraint_adjustment = 0;  // slide x 1, slide y 2, flip x 4, flip y 8, resize x 16, resize y 32
    uint8_t anchor = 0;
    uint8_t gravity = 0;
};

// Edges a layer-shell window is anchored to, as a bit set.
enum LayerAnchor : uint8_t { layer_anchor_top = 1, layer_anchor_bottom = 2, layer_anchor_left = 4, layer_anchor_right = 8 };

// A window that is part of the desktop (a panel, a backdrop, an overlay) rather
// than an application window; only some desktops offer such windows.
struct LayerShellOptions {
    std::string namespace_name;  // the kind of surface, for the desktop's rules
    uint8_t layer = 0;           // background 0, bottom 1, top 2, overlay 3
    uint8_t anchor = 0;          // `LayerAnchor` bits
    std::optional<float> exclusive_zone;
    std::optional<uint8_t> exclusive_edge;        // one `LayerAnchor` bit of `anchor`
    std::optional<std::array<float, 4>> margin;   // top, right, bottom, left
    uint8_t keyboard_interactivity = 0;           // none 0, exclusive 1, on demand 2
};

struct WindowParams {
    Bounds bounds;
    std::optional<std::string> title;
    WindowKind kind = WindowKind::normal;
    std::optional<DisplayId> display_id;
    std::optional<WindowId> parent;  // dialogs, floating windows and popups
    bool grab = false;               // popups that take the pointer
    std::optional<Size> min_size;
    std::optional<RgbaImage> icon;
    std::optional<std::string> app_id;
    bool focus = true;
    bool show = true;
    std::optional<PopupPlacement> popup_placement;  // anchored popups
    std::optional<LayerShellOptions> layer_shell;   // layer-shell windows
};

// The display environment a windowed client connects with. Absent and empty differ.
struct DisplayEnvironment {
    std::optional<std::string> wayland_display;
    std::optional<std::string> display;
    std::optional<std::string> xdg_runtime_dir;
    std::optional<std::string> xdg_current_desktop;
    std::optional<std::string> activation_token;
    friend bool operator==(const DisplayEnvironment&, const DisplayEnvironment&) = default;
};

struct DisplayModeHeadless {
    friend bool operator==(DisplayModeHeadless, DisplayModeHeadless) = default;
};
struct DisplayModeWindowed {
    DisplayEnvironment environment;
    friend bool operator==(const DisplayModeWindowed&, const DisplayModeWindowed&) = default;
};
using DisplayModeRequest = std::variant<DisplayModeHeadless, DisplayModeWindowed>;

enum class PowerMode : uint8_t { undetermined = 0, power_saver = 1, balanced = 2, performance = 3 };

struct NotificationAction {
    std::string id;
    std::string label;
};
struct NotificationRequest {
    std::vector<NotificationAction> actions;
    std::string id;
    std::string summary;
    std::string body;
};
struct NotificationActivation {
    std::string id;
    std::optional<std::string> action;  // none: the notification itself was activated
    friend bool operator==(const NotificationActivation&, const NotificationActivation&) = default;
};

struct PathPromptOptions {
    bool files = true;
    bool directories = false;
    bool multiple = false;
    std::optional<std::string> prompt;
};

struct FrameRequestOptions {
    bool require_presentation = false;
    bool force_render = false;
};

// The span of a control that holds a number (a slider): the lowest and highest value and
// how far one increment or decrement moves it.
struct AccessibleRange {
    double min = 0;
    double max = 0;
    double step = 0;
    friend bool operator==(const AccessibleRange&, const AccessibleRange&) = default;
};

}  // namespace kelv
