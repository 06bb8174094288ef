#pragma once
// A window of the app: renders its root view into an element tree whenever something
// changed (at most once per platform frame request), lays it out, paints it, and routes
// the platform's input through the tree: hit testing with occlusion, capture and bubble
// phases, hover, press and click, focus and key contexts, scrolling, and drag and drop.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/element/element.h"
#include "kelv/element/element_host.h"
#include "kelv/paint/paint_context.h"
#include "kelv/platform/platform_window.h"
#include "kelv/window/frame_record.h"
#include "kelv/window/window_host.h"

namespace kelv {

class App;

class Window final : public ElementHost {
public:
    using RootRenderer = std::function<AnyElement(Window&, App&)>;
    // `host` is `app` seen through what a window needs of it; listeners receive `app`.
    Window(App& app, WindowHost& host, WindowId id, std::unique_ptr<PlatformWindow> platform_window);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    void set_root(RootRenderer root) { root_renderer_ = std::move(root); refresh(); }

    WindowId id() const { return id_; }
    Window& window() override { return *this; }
    App& app() override { return app_; }
    PlatformWindow& platform_window() override { return *platform_window_; }
    Size viewport_size() const override { return platform_window_->content_size(); }
    float scale_factor() const { return platform_window_->scale_factor(); }
    Point mouse_position() const { return mouse_; }
    Modifiers modifiers() const { return modifiers_; }

    // Marks the window for redrawing at the next frame request, and tells the
    // platform window a frame is wanted (an idle window asks for none).
    void refresh() override;
    bool needs_redraw() const { return dirty_; }
    // Renders, lays out and paints now, and hands the frame to the platform window. Only what
    // changed since the last frame is painted, into the surface the window keeps.
    void draw();
    int frames_drawn() const { return frames_; }
    // Whether the last frame read entity `id` (a notify of it then redraws this window).
    bool read_in_last_frame(uint64_t id) const {
        return std::binary_search(frame_reads_.begin(), frame_reads_.end(), id);
    }
    // Paints the whole of the next frame, whatever changed.
    void invalidate_pixels() { full_repaint_ = true; }
    // What the last frame painted again and shifted.
    const FrameDamage& last_damage() const { return last_damage_; }

    // Focus.
    std::optional<uint64_t> focused() const { return focused_; }
    void focus(const FocusHandle& handle);
    void blur();
    void focus_next();
    void focus_prev();
    bool is_focused(uint64_t focus_id) const { return focused_ == focus_id; }
    bool contains_focused(uint64_t focus_id) const;
    // The key contexts from the root to the focused element, as of the last frame.
    std::vector<std::string> key_context_path() const;

    // Event control for listeners of the event being dispatched.
    void stop_propagation() override { propagate_ = false; }
    void prevent_default() { default_prevented_ = true; }

    // Listeners of the window's own state, called on the main thread after the window has
    // taken the change in; they last as long as the window (a listener that closes it posts
    // the close). The shown listener hears the new value (`PlatformWindow::is_shown`)
    // whenever the platform's state notifications change it.
    void on_appearance_changed(std::function<void(Window&)> listener) { appearance_listeners_.push_back(std::move(listener)); }
    void on_active_changed(std::function<void(Window&, bool active)> listener) { active_listeners_.push_back(std::move(listener)); }
    void on_shown_changed(std::function<void(Window&, bool shown)> listener) { shown_listeners_.push_back(std::move(listener)); }

    DispatchEventResult dispatch_event(const InputEvent& event);
    // Sends an action along the focus path (deepest handler first), then to the app.
    bool dispatch_action(const Action& action);

    // Bounds of the element with this id in the last frame.
    std::optional<Bounds> element_bounds(std::string_view id) const;
    Element* element_by_id(std::string_view id) const;
    Element* root_element() const { return root_.get(); }
    const std::vector<Hitbox>& hitboxes() const override { return hitboxes_; }
    // Elements under `p`, topmost first, down to the first occluding one.
    std::vector<Element*> hit_test(Point p) const;
    bool is_hovered(const Element& e) const;
    bool has_active_drag() const { return drag_.has_value(); }
    // The payload of the drag inside the window, none when no drag runs.
    const DragPayload* active_drag() const { return drag_ ? &drag_->payload : nullptr; }
    // Ends the drag inside the window without a drop; its preview goes.
    void end_drag();
    // Starts dragging files out to other programs; a started drag reports
    // its end with a DragOutEnded input event.
    bool start_drag_out(std::vector<std::filesystem::path> paths) { return platform_window_->start_drag_out(std::move(paths)); }
    std::span<const uint8_t> frame_pixels() const;
    int frame_width() const { return frame_w_; }
    int frame_height() const { return frame_h_; }
    int frame_stride() const { return frame_stride_; }

    // The accessibility tree of the last frame.
    const AccessibilityTreeUpdate& accessibility_tree() const { return accessibility_; }
    // Performs an assistive program's action ("click", "focus") on a node of that tree;
    // answers whether the node exists and took the action.
    bool perform_accessibility_action(uint64_t node, std::string_view action);

    // Lets the app react to the platform closing the window.
    void on_closed(std::move_only_function<void()> f) { closed_ = std::move(f); }
    // Text input elements install the platform's input-method handler while focused.
    void set_text_input_handler(std::unique_ptr<TextInputHandler> handler) override;
    TextSystem& text_system() override { return host_.text_system(); }
    const Theme* theme() override { return host_.theme(); }
    std::optional<ClipboardItem> read_from_clipboard() override { return host_.read_from_clipboard(); }
    void write_to_clipboard(ClipboardItem item) override { host_.write_to_clipboard(std::move(item)); }
    void hide_cursor_until_mouse_moves() override { host_.hide_cursor_until_mouse_moves(); }

private:
    template <class... A>
    void call_listeners(const std::vector<std::function<void(Window&, A...)>>& listeners, A... args);
    struct ActiveDrag {
        DragPayload payload;
        std::function<AnyElement(Window&, App&)> preview;
        Point position;
    };
    // The steps of a frame.
    void render_tree();
    // The resize edge under `position` when the window draws its own frame and may be resized there.
    std::optional<ResizeEdge> frame_edge_at(Point position) const;
    void layout_frame(Size size);
    void collect_frame();
    void paint_frame(Size size);
    void present(const FrameDamage& damage);
    void ensure_surface(int width, int height);
    void shift_pixels(const FrameDamage& damage);

    void expand(AnyElement& e);
    void after_layout(Element& e);
    void collect(Element& e, Bounds clip, uint64_t parent_gid, size_t index, std::vector<Element*>& deferred);
    void apply_state_styles(Element& e);
    Element* focused_element() const;
    std::vector<Element*> focus_path() const;
    template <class E>
    bool dispatch_mouse(const std::vector<Element*>& hit, const E& event,
                        std::vector<std::pair<DispatchPhase, Listener<E>>> Interactivity::*member);
    // One step of dispatch_event per kind of input.
    void handle_input(const MouseMoveEvent& e);
    void handle_input(const MouseExitEvent& e);
    void handle_input(const MouseDownEvent& e);
    void handle_input(const MouseUpEvent& e);
    void handle_input(const ScrollWheelEvent& e);
    void handle_input(const KeyDownEvent& e);
    void handle_input(const KeyUpEvent& e);
    void handle_input(const ModifiersChangedEvent& e);
    void handle_input(const FileDropEvent& e);
    void handle_input(const DragOutEnded& e);
    // The elements of the frame whose listeners `listening` picks, root first.
    std::vector<Element*> elements_listening(bool (*listening)(const Interactivity&)) const;
    DispatchEventResult handle_key_down(const KeyDownEvent& e);
    void update_hover(bool notify_listeners);
    void handle_scroll(const std::vector<Element*>& hit, const ScrollWheelEvent& e);
    void end_external_drag();
    void set_cursor_from_hover();
    void update_accessibility();
    Element* element_by_global_id(uint64_t id) const;

    App& app_;
    WindowHost& host_;
    WindowId id_;
    std::unique_ptr<PlatformWindow> platform_window_;
    RootRenderer root_renderer_;
    std::unique_ptr<Element> root_;
    std::vector<std::unique_ptr<Element>> overlay_roots_;  // drag previews
    std::vector<Hitbox> hitboxes_;
    std::map<std::string, Element*, std::less<>> by_id_;
    std::vector<Element*> focusables_;
    std::vector<Element*> drag_move_listeners_;  // of the last frame, for pointer moves during a drag
    std::map<std::string, std::shared_ptr<ScrollState>> scroll_states_;
    std::vector<uint64_t> hovered_;  // global ids
    std::optional<uint64_t> pressed_;
    std::optional<MouseDownEvent> press_event_;
    std::optional<uint64_t> focused_;
    std::optional<ActiveDrag> drag_;
    std::optional<std::vector<std::filesystem::path>> external_drag_;
    std::vector<Keystroke> pending_keystrokes_;
    Point mouse_;
    bool mouse_inside_ = false;
    Modifiers modifiers_;
    bool dirty_ = true;
    bool propagate_ = true;
    bool default_prevented_ = false;
    int frames_ = 0;
    std::optional<CursorStyle> cursor_;
    SvgCache svgs_;
    ShadowCache shadows_;
    cairo_surface_t* surface_ = nullptr;  // kept across frames, remade when the size changes
    uint8_t* target_pixels_ = nullptr;    // the platform's memory the surface paints into; none: its own
    int frame_w_ = 0, frame_h_ = 0, frame_stride_ = 0;
    FrameRecord last_record_;
    bool full_repaint_ = true;
    FrameDamage last_damage_;
    std::vector<uint64_t> frame_reads_;  // sorted
    std::move_only_function<void()> closed_;
    std::vector<std::function<void(Window&)>> appearance_listeners_;
    std::vector<std::function<void(Window&, bool)>> active_listeners_;
    std::vector<std::function<void(Window&, bool)>> shown_listeners_;
    bool shown_ = true;  // as the last state notification left it
    AccessibilityTreeUpdate accessibility_;
    bool accessibility_sent_ = false;
};

}  // namespace kelv
