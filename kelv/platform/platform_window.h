#pragma once
// The window interface: what the framework asks of one platform window, and the
// callbacks through which the window reports to the framework.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/geometry/geometry.h"
#include "kelv/platform/error.h"
#include "kelv/platform/input_event.h"
#include "kelv/platform/platform_types.h"

namespace kelv {

// A range of UTF-8 byte offsets in a text input's content.
struct TextRange {
    size_t start = 0;
    size_t end = 0;
    bool empty() const { return start == end; }
    friend bool operator==(TextRange, TextRange) = default;
};

// The framework's text-input handler. A platform window that receives text from an input
// method (pre-edit, commit) hands it to the handler installed on it.
class TextInputHandler {
public:
    virtual ~TextInputHandler() = default;
    virtual std::optional<TextRange> selected_text_range() = 0;
    virtual std::optional<TextRange> marked_text_range() = 0;
    virtual std::optional<std::string> text_for_range(TextRange range) = 0;
    // Replaces `range` (none: the marked text, or else the selection) with committed text.
    virtual void replace_text_in_range(std::optional<TextRange> range, std::string_view text) = 0;
    // Replaces `range` with pre-edit text and marks it; `selection` is relative to the new text.
    virtual void replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                                std::optional<TextRange> selection) = 0;
    virtual void unmark_text() = 0;
    // Window-relative bounds of a range, for placing the input method's candidate window.
    virtual std::optional<Bounds> bounds_for_range(TextRange range) = 0;
};

// Memory a platform window lends for painting a frame in place (see `frame_target`).
struct FrameTarget {
    uint8_t* pixels = nullptr;
    int stride = 0;  // bytes per row
};

// A finished frame: premultiplied 32-bit pixels, B G R A in memory order (Cairo's ARGB32
// on little-endian), in device pixels.
struct FrameBuffer {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    const uint8_t* pixels = nullptr;
    // With `partial`, only the pixels inside `damage` (device pixels, whole numbers) differ
    // from the previous frame; none at all when it is empty. Otherwise all may differ.
    bool partial = false;
    std::vector<Bounds> damage;
    // How a partial frame came about, for presenters that keep the previous frame on their
    // side: the pixels inside `moved_area` moved by `moved_by` within it (a scroll; what
    // leaves the area is gone), then the `painted` areas were painted anew. Such a presenter
    // copies the moved pixels itself and takes only the painted ones from `pixels`.
    std::optional<Bounds> moved_area;
    Point moved_by;
    std::vector<Bounds> painted;
};

// Accessibility tree sent to the platform's accessibility adapter. A node stands for an
// element that has an accessibility role (and for the window's root); plain layout boxes
// are left out, so a node's children are its nearest such descendants.
// Where a node's text lies as it would be drawn uncut (every line, no ellipsis) and the box
// it is given: its own box within the boxes below the node that hide their overflow. Of a node's texts,
// the one that overflows its box the most.
struct TextExtent {
    Bounds extent;
    Bounds box;
    friend bool operator==(const TextExtent&, const TextExtent&) = default;
};
struct AccessibilityNode {
    uint64_t id = 0;          // stable across frames for the same element
    std::string element_id;   // the element's id text, when it has one
    std::string role;
    std::string label;
    std::string value;
    std::vector<std::string> states;  // the element's own, and "focused" on the update's `focus`
    Bounds bounds;            // window coordinates
    std::vector<uint64_t> children;
    // Virtual lists: the number of items of the list, and on an item its 1-based place, so a
    // screen reader can say "row 5 of 10000" though only the rows in view exist. 0: unset.
    size_t set_size = 0;
    size_t position_in_set = 0;
    std::optional<AccessibleRange> range;  // sliders: what `value` may run over
    std::optional<TextExtent> text;        // only where the platform asks for text extents
    friend bool operator==(const AccessibilityNode&, const AccessibilityNode&) = default;
};
struct AccessibilityTreeUpdate {
    std::vector<AccessibilityNode> nodes;  // parents before their children
    uint64_t root = 0;
    std::optional<uint64_t> focus;
    friend bool operator==(const AccessibilityTreeUpdate&, const AccessibilityTreeUpdate&) = default;
};
// What the platform's adapter calls back; any of them may come from another thread.
struct AccessibilityHandlers {
    std::move_only_function<void()> on_activation;  // an assistive program started listening
    // Actions on a node: "click", "focus", and "increment" and "decrement" for a ranged one.
    std::move_only_function<void(uint64_t node, std::string action)> on_action;
    std::move_only_function<void()> on_deactivation;
};

class PlatformDisplay {
public:
    virtual ~PlatformDisplay() = default;
    virtual DisplayId id() const = 0;
    virtual std::optional<std::array<uint8_t, 16>> uuid() const = 0;
    virtual Bounds bounds() const = 0;
    virtual Bounds visible_bounds() const { return bounds(); }
    // Centred on the display, at most 1536 by 1095.
    virtual Bounds default_bounds() const;
};

// The default window bounds of a display with bounds `display`.
Bounds default_window_bounds(Bounds display);

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    // Geometry and state.
    virtual Bounds bounds() const = 0;
    virtual bool is_maximized() const = 0;
    // Whether the window is on screen for the user: not minimized (nor suspended by the
    // compositor). A platform that cannot tell answers true.
    virtual bool is_shown() const { return true; }
    virtual WindowBounds window_bounds() const = 0;
    virtual Size content_size() const = 0;
    virtual void resize(Size size) = 0;
    virtual float scale_factor() const = 0;
    virtual WindowAppearance appearance() const = 0;
    virtual std::shared_ptr<PlatformDisplay> display() const = 0;
    virtual Point mouse_position() const = 0;
    virtual Modifiers modifiers() const = 0;
    virtual bool capslock() const = 0;

    // Text input from input methods.
    virtual void set_input_handler(std::unique_ptr<TextInputHandler> handler) = 0;
    virtual std::unique_ptr<TextInputHandler> take_input_handler() = 0;
    virtual void update_ime_position(Bounds bounds) = 0;

    // Window management.
    virtual void activate() = 0;
    virtual void request_attention() = 0;
    virtual bool is_active() const = 0;
    virtual bool is_occluded() const = 0;
    virtual bool is_hovered() const = 0;
    virtual WindowBackgroundAppearance background_appearance() const = 0;
    virtual void set_title(std::string_view title) = 0;
    virtual std::string title() const = 0;
    virtual void set_app_id(std::string_view app_id) = 0;
    virtual void set_background_appearance(WindowBackgroundAppearance appearance) = 0;
    virtual void minimize() = 0;
    virtual void zoom() = 0;  // maximize toggle
    virtual void toggle_fullscreen() = 0;
    virtual bool is_fullscreen() const = 0;
    virtual WindowBounds inner_window_bounds() const = 0;
    virtual void request_decorations(DecorationsRequest request) = 0;
    virtual WindowDecorations window_decorations() const = 0;
    virtual WindowControls window_controls() const = 0;
    virtual void set_client_inset(float inset) = 0;
    virtual void show_window_menu(Point position) = 0;
    virtual void start_window_move() = 0;
    virtual void start_window_resize(ResizeEdge edge) = 0;
    // Starts dragging files out to other programs; answers whether a drag started.
    virtual bool start_drag_out(std::vector<std::filesystem::path> paths) = 0;
    [[nodiscard]] virtual std::expected<void, Error> show() = 0;  // maps the window
    virtual void play_bell() = 0;

    // Drawing: presents a frame painted by the framework.
    virtual void draw(const FrameBuffer& frame) = 0;
    // Memory for the next frame of `width` x `height` device pixels, for a platform that
    // shows frames from memory of its own: the framework paints into it in place and keeps
    // no copy. Asked before each frame; once it answers, the platform reads nothing of it
    // until the frame is drawn. The same pixels and stride as the last answer hold the
    // frame drawn last; other ones hold nothing of it. Valid until the next call or the
    // window goes. None: the framework paints into memory of its own.
    virtual std::optional<FrameTarget> frame_target(int width, int height) {
        (void)width;
        (void)height;
        return std::nullopt;
    }
    // Asks for a frame request soon without marking the whole window for redrawing.
    virtual void schedule_frame() {}

    // Desktop-shell windows (`WindowKind::layer_shell`) only; other windows, and
    // platforms without such windows, ignore these.
    // The strip along the exclusive edge that other windows keep clear of.
    virtual void set_exclusive_zone(float /*zone*/) {}
    // One `LayerAnchor` bit, which must also be one of the window's anchor edges.
    virtual void set_exclusive_edge(uint8_t /*edge*/) {}

    // Where the window takes pointer input, in window coordinates: none gives the
    // whole window, an empty list no input anywhere.
    virtual void set_input_region(std::optional<std::vector<Bounds>> /*region*/) {}
    // The rounding of the window's corners, for a blurred background to follow.
    virtual void set_corner_radii(Corners<float> /*radii*/) {}

    // Callbacks; each setter replaces (and drops) the previous callback.
    virtual void on_request_frame(std::move_only_function<void(FrameRequestOptions)> callback) = 0;
    virtual void on_input(std::move_only_function<DispatchEventResult(InputEvent)> callback) = 0;
    virtual void on_active_status_change(std::move_only_function<void(bool)> callback) = 0;
    virtual void on_occlusion_change(std::move_only_function<void(bool)> callback) = 0;
    virtual void on_hover_change(std::move_only_function<void(bool)> callback) = 0;
    virtual void on_resize(std::move_only_function<void(Size, float)> callback) = 0;
    virtual void on_window_state_change(std::move_only_function<void()> callback) = 0;
    // The window moved to another display (see `display`). Only a platform that learns
    // which display shows the window reports it; the others drop the callback.
    virtual void on_display_change(std::move_only_function<void()> /*callback*/) {}
    virtual void on_should_close(std::move_only_function<bool()> callback) = 0;
    virtual void on_close(std::move_only_function<void()> callback) = 0;
    virtual void on_appearance_change(std::move_only_function<void()> callback) = 0;
    virtual void on_button_layout_change(std::move_only_function<void()> callback) = 0;

    // Accessibility. The window sends the tree after every frame in which it changed;
    // a platform without an accessibility bridge drops it.
    virtual void create_accessibility_adapter(AccessibilityHandlers) {}
    virtual void update_accessibility_tree(AccessibilityTreeUpdate) {}
    // Whether the tree's nodes carry the extents of their texts (shaping every text once
    // more a frame, so only for a platform that writes them out).
    virtual bool wants_text_extents() const { return false; }
};

}  // namespace kelv
