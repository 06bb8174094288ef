#pragma once
// The element tree: what a view's render builds and what the layout, the painter and the
// window walk. Each node carries a style record, children, listeners and accessibility;
// leaves (text, svg, img, canvas) measure and paint themselves. The fluent builders and the
// concrete elements are in kelv/element.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "kelv/layout/style.h"
#include "kelv/platform/action.h"
#include "kelv/platform/input_event.h"
#include "kelv/platform/keystroke.h"
#include "kelv/platform/platform_types.h"

namespace kelv {

class App;
class Window;
class ElementHost;
class Element;
class LayoutContext;
class PaintContext;

// An element id: a text, or a name and a number ("row", 12 -> "row:12" for lookups).
struct ElementId {
    std::string name;
    std::optional<uint64_t> number;
    ElementId() = default;
    ElementId(const char* n) : name(n) {}
    ElementId(std::string n) : name(std::move(n)) {}
    ElementId(std::string n, uint64_t i) : name(std::move(n)), number(i) {}
    std::string text() const { return number ? name + ":" + std::to_string(*number) : name; }
    friend bool operator==(const ElementId&, const ElementId&) = default;
};

// Owns one element of any kind.
class AnyElement {
public:
    AnyElement() = default;
    // Defined after `Element`: the pointer's destructor needs the whole type.
    explicit AnyElement(std::unique_ptr<Element> e);
    template <class E>
        requires std::is_base_of_v<Element, std::decay_t<E>> && (!std::is_lvalue_reference_v<E>)
    AnyElement(E&& e) : element_(std::make_unique<std::decay_t<E>>(std::move(e))) {}
    // A text element (defined with the text element, which is built on this tree).
    AnyElement(const char* text);
    AnyElement(std::string text);

    Element* get() const { return element_.get(); }
    Element* operator->() const { return element_.get(); }
    Element& operator*() const { return *element_; }
    explicit operator bool() const { return element_ != nullptr; }
    std::unique_ptr<Element> release() { return std::move(element_); }

private:
    std::unique_ptr<Element> element_;
};

// --- events seen by element listeners -------------------------------------------------

enum class DispatchPhase : uint8_t { capture, bubble };

struct ClickEvent {
    MouseDownEvent down;
    MouseUpEvent up;
    int click_count() const { return up.click_count; }
    const Modifiers& modifiers() const { return up.modifiers; }
    Point position() const { return up.position; }
};

template <class E>
using Listener = std::function<void(const E&, Window&, App&)>;

// An assistive program asked a ranged control (a slider) to move one step up or down.
struct AccessibleStepEvent {
    int steps = 0;  // +1 for "increment", -1 for "decrement"
};

// Focus: a view keeps a FocusHandle and attaches it to the element that takes keyboard focus.
class FocusHandle {
public:
    FocusHandle();
    uint64_t id() const { return *id_; }
    bool is_focused(const Window& window) const;
    // True when the focused element is this one or lies inside it.
    bool contains_focused(const Window& window) const;
    void focus(Window& window) const;
    friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id_ == b.id_; }

private:
    std::shared_ptr<uint64_t> id_;
};

// Scroll position of a scrolling box, kept by the view across frames.
struct ScrollState {
    Point offset;          // how far the content is scrolled (>= 0)
    Size viewport;         // the box's inner size, from the last layout
    Size content;          // the content's size, from the last layout
    std::shared_ptr<void> list_state;    // what a virtual list keeps between frames
    Point max_offset() const {
        return {std::max(0.f, content.width - viewport.width), std::max(0.f, content.height - viewport.height)};
    }
    void clamp() {
        auto m = max_offset();
        offset.x = std::clamp(offset.x, 0.f, m.x);
        offset.y = std::clamp(offset.y, 0.f, m.y);
    }
};

class ScrollHandle {
public:
    ScrollHandle() : state_(std::make_shared<ScrollState>()) {}
    Point offset() const { return state_->offset; }
    void set_offset(Point p) {
        state_->offset = p;
        state_->clamp();
    }
    Size viewport() const { return state_->viewport; }
    Size content_size() const { return state_->content; }
    Point max_offset() const { return state_->max_offset(); }
    const std::shared_ptr<ScrollState>& state() const { return state_; }

private:
    std::shared_ptr<ScrollState> state_;
};

// A typed drag payload.
// One pointer move of a running drag, for the listeners of its payload type.
struct DragMoveEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Bounds bounds;  // of the element the listener is registered on
};

struct DragPayload {
    std::type_index type = typeid(void);
    std::shared_ptr<const void> value;
    template <class P>
    const P* as() const {
        return type == typeid(P) ? static_cast<const P*>(value.get()) : nullptr;
    }
};

struct Accessibility {
    std::string role;
    std::string label;
    std::string value;
    std::vector<std::string> states;
    size_t set_size = 0;         // lists: how many items
    size_t position_in_set = 0;  // list items: 1-based place
    std::optional<AccessibleRange> range;
    // What the "increment" and "decrement" actions do; without them those actions do nothing.
    Listener<AccessibleStepEvent> increment;
    Listener<AccessibleStepEvent> decrement;
};

// Everything about an element that reacts to input.
struct Interactivity {
    std::vector<std::pair<DispatchPhase, Listener<MouseDownEvent>>> mouse_down;
    std::vector<std::pair<DispatchPhase, Listener<MouseUpEvent>>> mouse_up;
    std::vector<std::pair<DispatchPhase, Listener<MouseMoveEvent>>> mouse_move;
    std::vector<std::pair<DispatchPhase, Listener<ScrollWheelEvent>>> scroll_wheel;
    std::vector<std::pair<DispatchPhase, Listener<KeyDownEvent>>> key_down;
    std::vector<std::pair<DispatchPhase, Listener<KeyUpEvent>>> key_up;
    // A click is a press and release of the primary button on the element,
    // unless its listener names another button.
    struct ClickListener {
        MouseButton button = MouseButton::left;
        Listener<ClickEvent> listener;
    };
    std::vector<ClickListener> click;
    bool clicks_with(MouseButton button) const;
    std::vector<std::function<void(bool hovered, Window&, App&)>> hover;
    std::vector<std::pair<std::type_index, std::function<void(const Action&, Window&, App&)>>> actions;

    std::function<void(Style&)> hover_style;
    std::function<void(Style&)> active_style;
    std::vector<std::pair<std::type_index, std::function<void(Style&)>>> drag_over_styles;
    std::optional<FocusHandle> focus;
    std::function<void(Style&)> focus_style;
    std::optional<int> tab_index;  // set: a tab stop
    std::string key_context;
    bool occlude = false;
    bool window_drag_area = false;
    std::shared_ptr<ScrollState> scroll;

    std::optional<DragPayload> drag_payload;
    std::function<AnyElement(Window&, App&)> drag_preview;
    std::vector<std::pair<std::type_index, std::function<void(const DragPayload&, Window&, App&)>>> drop;
    Listener<std::vector<std::filesystem::path>> drop_paths;
    // While files from other programs are dragged over the element.
    std::function<void(bool over, Window&, App&)> drop_paths_hover;
    std::function<void(Style&)> drag_over_paths_style;
    // Told of every pointer move while a drag of the type runs, wherever the
    // pointer is (also outside the window), with this element's bounds.
    std::vector<std::pair<std::type_index, std::function<void(const DragPayload&, const DragMoveEvent&, Window&, App&)>>>
        drag_move;
    // Told when a drag out to another program ends.
    std::vector<Listener<DragOutEnded>> drag_out_ended;

    bool wants_hitbox() const;
};

class Element {
public:
    virtual ~Element() = default;
    Element() = default;
    Element(Element&&) = default;
    Element& operator=(Element&&) = default;

    Style style;
    std::optional<ElementId> element_id;
    std::vector<AnyElement> children;
    std::unique_ptr<Interactivity> interactivity;
    std::unique_ptr<Accessibility> accessibility;

    // Set by lists on the rows they build (item index + 1): a row keeps its global id while
    // it moves, so hover, press and the partial repaint follow the item, not the slot.
    uint64_t item_key = 0;

    // --- filled by the window each frame ---
    Bounds bounds;                 // border box, window coordinates (scroll applied)
    uint64_t global_id = 0;        // stable across frames for the same place in the tree
    Element* parent = nullptr;
    TextStyle resolved_text;       // inherited text style

    // Sizes measured this frame for given constraints (filled by the layout).
    struct MeasureEntry {
        std::optional<float> known_width, known_height, containing_width, containing_height;
        Size size;
    };
    std::vector<MeasureEntry> measure_cache;
    Size content_size;  // extent of the children (scrolling boxes)

    Interactivity& interact() {
        if (!interactivity) interactivity = std::make_unique<Interactivity>();
        return *interactivity;
    }

    // Leaves size themselves from their content; `width` is the width available, if known.
    virtual bool has_intrinsic_size() const { return false; }
    virtual Size measure(std::optional<float> width, LayoutContext& cx);
    // Leaves with text: the first line's baseline below the top edge, once laid out.
    virtual std::optional<float> baseline(LayoutContext&) { return std::nullopt; }
    // Called once the element's own bounds are known, before its children are placed;
    // lists build their visible rows here. Answers true when it placed the children itself.
    virtual bool layout_children(LayoutContext&) { return false; }
    // Called by the window once the whole tree has window coordinates (overlays place
    // themselves here).
    virtual void after_layout(ElementHost&) {}
    // Paints content above the background and below the children.
    virtual void paint_content(PaintContext&) {}
    // What paint_content draws, as a hash: equal hashes at equal bounds paint equal pixels, so
    // the window repaints only elements whose hash, style or place changed. Elements whose
    // drawing cannot be summed up (a canvas callback) answer none and repaint every frame.
    virtual std::optional<uint64_t> content_signature() const { return 0; }
    // Whether paint_content may draw outside the bounds (text that runs on past its box).
    virtual bool paints_past_bounds() const { return false; }
    // Views expand into the element they render before layout.
    virtual AnyElement expand(Window&, App&) { return {}; }
    // Deferred elements are painted after the rest of the window.
    virtual bool is_deferred() const { return false; }
    virtual int deferred_priority() const { return 0; }
};

inline AnyElement::AnyElement(std::unique_ptr<Element> e) : element_(std::move(e)) {}

}  // namespace kelv
