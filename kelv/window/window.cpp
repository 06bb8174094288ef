#include "kelv/element/media.h"
#include "kelv/element/overlay.h"
#include "kelv/window/window.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "kelv/layout/flex.h"
#include "kelv/window/frame_edges.h"
#include "kelv/paint/painter.h"
#include "kelv/paint/theme.h"

namespace kelv {

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t hash_text(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

bool has_drop_for(const Element& e, std::type_index type) {
    if (!e.interactivity) return false;
    for (auto& [t, f] : e.interactivity->drop)
        if (t == type) return true;
    return false;
}

}  // namespace

bool FocusHandle::is_focused(const Window& window) const { return window.is_focused(id()); }
bool FocusHandle::contains_focused(const Window& window) const { return window.contains_focused(id()); }
void FocusHandle::focus(Window& window) const { window.focus(*this); }
ElementHost& element_host(Window& window) { return window; }

template <class... A>
void Window::call_listeners(const std::vector<std::function<void(Window&, A...)>>& listeners, A... args) {
    // A copy: a listener may add listeners.
    const auto copy = listeners;
    for (const auto& listener : copy) listener(*this, args...);
}

Window::Window(App& app, WindowHost& host, WindowId id, std::unique_ptr<PlatformWindow> platform_window)
    : app_(app), host_(host), id_(id), platform_window_(std::move(platform_window)) {
    auto& pw = *platform_window_;
    pw.on_request_frame([this](FrameRequestOptions options) {
        if (dirty_ || options.force_render) draw();
    });
    pw.on_input([this](InputEvent e) { return dispatch_event(e); });
    pw.on_resize([this](Size, float) {
        full_repaint_ = true;
        refresh();
    });
    shown_ = pw.is_shown();
    pw.on_active_status_change([this](bool active) {
        refresh();
        call_listeners(active_listeners_, active);
    });
    pw.on_appearance_change([this] {
        refresh();
        call_listeners(appearance_listeners_);
    });
    pw.on_window_state_change([this] {
        const bool shown = platform_window_->is_shown();
        if (shown == shown_) return;
        shown_ = shown;
        call_listeners(shown_listeners_, shown);
    });
    pw.on_close([this] {
        if (closed_) {
            auto f = std::move(closed_);
            closed_ = nullptr;
            f();  // destroys this window
        }
    });
    // The adapter may call from its own thread: the work goes to the main thread, and finds
    // the window by id in case it closed meanwhile.
    auto on_main = [host = &host_, id, fg = host_.foreground_executor()](std::move_only_function<void(Window&)> f) {
        fg.post([host, id, f = std::move(f)]() mutable {
            if (Window* w = host->window(id)) f(*w);
        });
    };
    pw.create_accessibility_adapter(AccessibilityHandlers{
        .on_activation =
            [on_main] {
                on_main([](Window& w) {
                    w.accessibility_sent_ = false;
                    w.refresh();
                });
            },
        .on_action =
            [on_main](uint64_t node, std::string action) {
                on_main([node, action = std::move(action)](Window& w) { w.perform_accessibility_action(node, action); });
            },
        .on_deactivation = [] {},
    });
}

Window::~Window() {
    root_.reset();
    // Before the platform window: the surface may paint into its memory.
    if (surface_) cairo_surface_destroy(surface_);
    platform_window_.reset();
}

void Window::expand(AnyElement& e) {
    if (!e) return;
    while (true) {
        AnyElement replacement = e->expand(*this, app_);
        if (!replacement) break;
        e = std::move(replacement);
    }
    for (auto& c : e->children) expand(c);
    // Scrolling boxes without a handle keep their position by element id.
    if ((e->style.overflow_x == Overflow::scroll || e->style.overflow_y == Overflow::scroll) && e->element_id &&
        !(e->interactivity && e->interactivity->scroll)) {
        auto& st = scroll_states_[e->element_id->text()];
        if (!st) st = std::make_shared<ScrollState>();
        e->interact().scroll = st;
    }
}

void Window::after_layout(Element& e) {
    e.after_layout(*this);
    for (auto& c : e.children)
        if (c) after_layout(*c);
}

void Window::collect(Element& e, Bounds clip, uint64_t parent_gid, size_t index, std::vector<Element*>& deferred) {
    if (e.style.display == Display::none) return;
    e.global_id = mix(parent_gid, e.element_id ? hash_text(e.element_id->text())
                                  : e.item_key ? mix(0x6c697374ull, e.item_key)
                                               : index + 1);
    if (e.element_id) by_id_[e.element_id->text()] = &e;
    if (e.interactivity) {
        auto& i = *e.interactivity;
        if (i.wants_hitbox()) hitboxes_.push_back({&e, e.bounds.intersect(clip)});
        if (i.focus && i.tab_index) focusables_.push_back(&e);
        if (!i.drag_move.empty()) drag_move_listeners_.push_back(&e);
    }
    Bounds child_clip = clip;
    if (e.style.overflow_x != Overflow::visible || e.style.overflow_y != Overflow::visible)
        child_clip = clip.intersect(e.bounds);
    for (size_t k = 0; k < e.children.size(); ++k) {
        auto& c = e.children[k];
        if (!c) continue;
        if (c->is_deferred()) {
            c->global_id = mix(e.global_id, k + 1);
            c->parent = &e;
            deferred.push_back(c.get());
            continue;
        }
        collect(*c, child_clip, e.global_id, k, deferred);
    }
}

bool Window::is_hovered(const Element& e) const {
    return std::find(hovered_.begin(), hovered_.end(), e.global_id) != hovered_.end();
}

void Window::apply_state_styles(Element& e) {
    if (e.interactivity) {
        auto& i = *e.interactivity;
        if (i.hover_style && is_hovered(e)) i.hover_style(e.style);
        if (i.active_style && pressed_ == e.global_id) i.active_style(e.style);
        if (i.focus_style && i.focus && focused_ == i.focus->id()) i.focus_style(e.style);
        if (drag_ && is_hovered(e))
            for (auto& [type, f] : i.drag_over_styles)
                if (type == drag_->payload.type) f(e.style);
        if (external_drag_ && i.drag_over_paths_style && is_hovered(e)) i.drag_over_paths_style(e.style);
    }
    for (auto& c : e.children)
        if (c) apply_state_styles(*c);
}

void Window::refresh() {
    dirty_ = true;
    platform_window_->schedule_frame();
}

void Window::draw() {
    host_.check_main_thread("drawing a window");
    dirty_ = false;
    Size size = viewport_size();
    // Every entity the frame reads (the views, the models they show) is noted, so that a
    // notify redraws only the windows that showed it.
    std::vector<uint64_t> reads;
    host_.begin_frame_reads(&reads);
    render_tree();
    layout_frame(size);
    host_.begin_frame_reads(nullptr);
    std::sort(reads.begin(), reads.end());
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    frame_reads_ = std::move(reads);
    collect_frame();
    paint_frame(size);
    host_.text_system().end_frame();
    shadows_.end_frame();
    ++frames_;
    set_cursor_from_hover();
    update_accessibility();
}

void Window::render_tree() {
    AnyElement tree = root_renderer_ ? root_renderer_(*this, app_) : AnyElement(div());
    expand(tree);
    root_ = tree.release();
    // Text the views leave unstyled takes the theme's size and colour.
    if (const auto* theme = host_.theme())
        root_->style.text.inherit(TextStyle{.font_size = theme->font_size, .color = theme->foreground});
}

void Window::layout_frame(Size size) {
    LayoutContext lcx(host_.text_system(), this, &app_);
    layout_tree(*root_, size, lcx);
    after_layout(*root_);
    overlay_roots_.clear();
    if (drag_ && drag_->preview) {
        AnyElement preview = drag_->preview(*this, app_);
        expand(preview);
        if (preview) {
            auto holder = std::make_unique<Div>(div());
            holder->children.push_back(std::move(preview));
            layout_tree(*holder, size, lcx);
            // Follow the pointer: the whole preview, its children's boxes too.
            for (auto& c : holder->children)
                if (c) translate_tree(*c, drag_->position);
            overlay_roots_.push_back(std::move(holder));
        }
    }
}

void Window::collect_frame() {
    hitboxes_.clear();
    by_id_.clear();
    focusables_.clear();
    drag_move_listeners_.clear();
    std::vector<Element*> deferred;
    Bounds everything{{-1e6f, -1e6f}, {2e6f, 2e6f}};
    collect(*root_, everything, 0, 0, deferred);
    std::stable_sort(deferred.begin(), deferred.end(),
                     [](Element* a, Element* b) { return a->deferred_priority() < b->deferred_priority(); });
    for (size_t d = 0; d < deferred.size(); ++d) {
        Element* e = deferred[d];
        for (size_t k = 0; k < e->children.size(); ++k)
            if (e->children[k]) collect(*e->children[k], everything, e->global_id, k, deferred);
    }
    std::stable_sort(focusables_.begin(), focusables_.end(),
                     [](Element* a, Element* b) { return *a->interactivity->tab_index < *b->interactivity->tab_index; });
    update_hover(false);
    apply_state_styles(*root_);
}

void Window::ensure_surface(int width, int height) {
    // Painted in place where the platform lends the memory it shows frames from: a second
    // frame-sized block of our own would only be copied into it.
    std::optional<FrameTarget> target = platform_window_->frame_target(width, height);
    if (target && (target->pixels == nullptr ||
                   target->stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)))
        target.reset();
    uint8_t* const pixels = target ? target->pixels : nullptr;
    if (surface_ && frame_w_ == width && frame_h_ == height && pixels == target_pixels_ &&
        (!target || target->stride == frame_stride_))
        return;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = target ? cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, target->stride)
                      : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    target_pixels_ = pixels;
    frame_w_ = width;
    frame_h_ = height;
    frame_stride_ = cairo_image_surface_get_stride(surface_);
    full_repaint_ = true;
}

void Window::shift_pixels(const FrameDamage& damage) {
    if (!damage.blit_area) return;
    cairo_surface_flush(surface_);
    move_pixels_within(cairo_image_surface_get_data(surface_), frame_stride_, *damage.blit_area, damage.blit_dx,
                       damage.blit_dy);
    cairo_surface_mark_dirty(surface_);
}

void Window::paint_frame(Size size) {
    float scale = scale_factor();
    int w = std::max(1, int(std::ceil(size.width * scale))), h = std::max(1, int(std::ceil(size.height * scale)));
    ensure_surface(w, h);
    std::vector<Element*> extra;
    for (auto& o : overlay_roots_) extra.push_back(o.get());
    FrameRecord record = FrameRecord::of(*root_, extra);
    FrameDamage damage;
    if (full_repaint_) damage.full = true;
    else damage = compare_frames(last_record_, record, w, h, scale);
    full_repaint_ = false;
    last_record_ = std::move(record);
    shift_pixels(damage);

    cairo_t* cr = cairo_create(surface_);
    std::optional<Bounds> limit;
    if (!damage.full) {
        // Clip to the damage in device pixels; the painter skips what lies outside it.
        float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
        for (const auto& d : damage.rects) {
            cairo_rectangle(cr, d.x, d.y, d.width, d.height);
            l = std::min(l, float(d.x));
            t = std::min(t, float(d.y));
            r = std::max(r, float(d.x + d.width));
            b = std::max(b, float(d.y + d.height));
        }
        cairo_clip(cr);
        limit = damage.rects.empty() ? Bounds{} : Bounds{{l / scale, t / scale}, {(r - l) / scale, (b - t) / scale}};
    }
    if (damage.full || !damage.rects.empty()) {
        cairo_scale(cr, scale, scale);
        const auto* theme = host_.theme();
        auto clear = theme ? theme->background.to_rgba() : Rgba{1, 1, 1, 1};
        cairo_set_source_rgba(cr, clear.r, clear.g, clear.b, clear.a);
        cairo_paint(cr);
        PaintContext pcx(cr, host_.text_system(), svgs_, host_.assets(), &shadows_);
        paint_tree(*root_, pcx, limit);
        for (auto& o : overlay_roots_) paint_tree(*o, pcx, limit);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    present(damage);
}

void Window::present(const FrameDamage& damage) {
    last_damage_ = damage;
    FrameBuffer frame{frame_w_, frame_h_, frame_stride_, cairo_image_surface_get_data(surface_)};
    frame.partial = !damage.full;
    auto bounds_of = [](const PixelRect& r) { return Bounds{{float(r.x), float(r.y)}, {float(r.width), float(r.height)}}; };
    if (frame.partial) {
        for (const auto& r : damage.changed_area(frame_w_, frame_h_)) frame.damage.push_back(bounds_of(r));
        for (const auto& r : damage.rects) frame.painted.push_back(bounds_of(r));
        if (damage.blit_area) {
            frame.moved_area = bounds_of(*damage.blit_area);
            frame.moved_by = {float(damage.blit_dx), float(damage.blit_dy)};
        }
    }
    platform_window_->draw(frame);
}

std::span<const uint8_t> Window::frame_pixels() const {
    if (!surface_) return {};
    return {cairo_image_surface_get_data(surface_), size_t(frame_stride_) * size_t(frame_h_)};
}

namespace {

// What the tree walk carries down: the focused element, and for text extents the text
// system.
struct AccessibleWalk {
    TextSystem* text_system = nullptr;  // none: no text extents
};

constexpr float unclipped = 1e9f;

// Keeps the text of a node that overflows its box the most.
void note_text(AccessibilityNode& node, const TextElement& t, Bounds clip, TextSystem& text_system) {
    const Bounds box = t.text_box().intersect(clip);
    const Bounds extent = t.uncut_text_bounds(text_system);
    auto overflow = [](const TextExtent& x) {
        return std::max({x.box.left() - x.extent.left(), x.extent.right() - x.box.right(), x.box.top() - x.extent.top(),
                         x.extent.bottom() - x.box.bottom()});
    };
    TextExtent found{extent, box};
    if (!node.text || overflow(found) > overflow(*node.text)) node.text = found;
}

// Whether a box lies past the edges of the area a hiding box leaves, but for a pixel at
// most (a scrolling box is not one: what it scrolls away can be scrolled back). A cell
// wrapped off a row overlaps the row's bottom border by that much.
bool hidden_by(const Bounds& b, const Bounds& hidden) {
    auto axis = [](float lo, float hi, float shown_lo, float shown_hi) {
        const float shown = std::min(hi, shown_hi) - std::max(lo, shown_lo);
        if (hi - lo <= 1) return shown < 0 || lo >= shown_hi;
        return shown <= 1;
    };
    return axis(b.left(), b.right(), hidden.left(), hidden.right()) || axis(b.top(), b.bottom(), hidden.top(), hidden.bottom());
}

// `clip` narrowed to `box` across (x) and down (y).
Bounds clipped_to(Bounds clip, const Bounds& box, bool x, bool y) {
    if (x) {
        const float l = std::max(clip.left(), box.left()), r = std::min(clip.right(), box.right());
        clip = {{l, clip.top()}, {std::max(0.f, r - l), clip.size.height}};
    }
    if (y) {
        const float t = std::max(clip.top(), box.top()), b = std::min(clip.bottom(), box.bottom());
        clip = {{clip.left(), t}, {clip.size.width, std::max(0.f, b - t)}};
    }
    return clip;
}

void add_accessible(Element& e, size_t parent, Bounds clip, Bounds hidden, const AccessibleWalk& walk,
                    std::vector<AccessibilityNode>& nodes) {
    if (e.style.display == Display::none) return;
    // A deferred subtree is painted on top of everything, outside its ancestors' clips.
    if (e.is_deferred()) clip = hidden = {{-unclipped, -unclipped}, {2 * unclipped, 2 * unclipped}};
    // What a wrapping box that hides its overflow leaves unseen (a cell wrapped below its row)
    // is not there for a screen reader either. Other hiding boxes keep their nodes: a crumb or
    // a tab cut at the edge is still the bar's.
    if (e.accessibility && hidden_by(e.bounds, hidden)) return;
    size_t here = parent;
    if (e.accessibility) {
        const auto& a = *e.accessibility;
        AccessibilityNode node{e.global_id, e.element_id ? e.element_id->text() : "", a.role, a.label, a.value,
                               a.states, e.bounds, {}, a.set_size, a.position_in_set, a.range};
        nodes[parent].children.push_back(node.id);
        here = nodes.size();
        nodes.push_back(std::move(node));
        clip = {{-unclipped, -unclipped}, {2 * unclipped, 2 * unclipped}};
    }
    if (walk.text_system) {
        // A text wholly hidden is unseen, not cut.
        if (const auto* t = dynamic_cast<const TextElement*>(&e); t && !hidden_by(t->bounds, hidden))
            note_text(nodes[here], *t, clip, *walk.text_system);
    }
    // Only hiding boxes cut a text: one that scrolls shows the rest when scrolled.
    clip = clipped_to(clip, e.bounds, e.style.overflow_x == Overflow::hidden, e.style.overflow_y == Overflow::hidden);
    if (e.style.flex_wrap == FlexWrap::wrap)
        hidden = clipped_to(hidden, e.bounds, e.style.overflow_x == Overflow::hidden, e.style.overflow_y == Overflow::hidden);
    for (auto& c : e.children)
        if (c) add_accessible(*c, here, clip, hidden, walk, nodes);
}

}  // namespace

void Window::update_accessibility() {
    AccessibilityTreeUpdate update;
    Element& root = *root_;
    AccessibilityNode top{root.global_id, root.element_id ? root.element_id->text() : "", "window",
                          platform_window_->title(), "", {}, root.bounds, {}};
    if (root.accessibility) {
        top.role = root.accessibility->role.empty() ? top.role : root.accessibility->role;
        if (!root.accessibility->label.empty()) top.label = root.accessibility->label;
        top.value = root.accessibility->value;
        top.states = root.accessibility->states;
        top.range = root.accessibility->range;
    }
    update.root = top.id;
    update.nodes.push_back(std::move(top));
    const Bounds everywhere{{-unclipped, -unclipped}, {2 * unclipped, 2 * unclipped}};
    const AccessibleWalk walk{platform_window_->wants_text_extents() ? &host_.text_system() : nullptr};
    for (auto& c : root.children)
        if (c) add_accessible(*c, 0, everywhere, everywhere, walk, update.nodes);
    // Focus lands on the nearest node at or above the focused element, and that node alone is
    // "focused": what the tree names as the focus and the node's state never disagree.
    for (Element* e = focused_element(); e && !update.focus; e = e->parent)
        if (e == &root || e->accessibility) update.focus = e->global_id;
    if (update.focus) {
        const auto focused = std::ranges::find(update.nodes, *update.focus, &AccessibilityNode::id);
        if (focused != update.nodes.end()) focused->states.push_back("focused");
    }
    if (accessibility_sent_ && update == accessibility_) return;
    accessibility_ = update;
    accessibility_sent_ = true;
    platform_window_->update_accessibility_tree(std::move(update));
}

Element* Window::element_by_global_id(uint64_t id) const {
    if (!root_) return nullptr;
    std::vector<Element*> stack{root_.get()};
    while (!stack.empty()) {
        Element* e = stack.back();
        stack.pop_back();
        if (e->global_id == id && e->style.display != Display::none) return e;
        for (auto& c : e->children)
            if (c) stack.push_back(c.get());
    }
    return nullptr;
}

bool Window::perform_accessibility_action(uint64_t node, std::string_view action) {
    Element* e = element_by_global_id(node);
    if (e && e->accessibility && (action == "increment" || action == "decrement")) {
        const bool up = action == "increment";
        // A copy: the handler may redraw the window, which rebuilds this element.
        Listener<AccessibleStepEvent> step = up ? e->accessibility->increment : e->accessibility->decrement;
        if (!step) return false;
        step(AccessibleStepEvent{up ? 1 : -1}, *this, app_);
        host_.flush_effects();
        return true;
    }
    if (!e || !e->interactivity) return false;
    auto& i = *e->interactivity;
    if (action == "focus" && i.focus) {
        focus(*i.focus);
        return true;
    }
    if (action == "click" && i.clicks_with(MouseButton::left)) {
        Point at = e->bounds.center();
        ClickEvent click{MouseDownEvent{MouseButton::left, at, {}, 1, false}, MouseUpEvent{MouseButton::left, at, {}, 1}};
        auto listeners = i.click;
        for (auto& c : listeners)
            if (c.button == MouseButton::left) c.listener(click, *this, app_);
        host_.flush_effects();
        return true;
    }
    return false;
}

std::vector<Element*> Window::hit_test(Point p) const {
    std::vector<Element*> out;
    for (auto it = hitboxes_.rbegin(); it != hitboxes_.rend(); ++it) {
        if (!it->bounds.contains(p)) continue;
        out.push_back(it->element);
        if (it->element->interactivity->occlude) break;
    }
    return out;
}

void Window::update_hover(bool notify_listeners) {
    std::vector<uint64_t> now;
    std::vector<Element*> hit;
    if (mouse_inside_) hit = hit_test(mouse_);
    for (auto* e : hit) now.push_back(e->global_id);
    if (now == hovered_) return;
    auto before = std::move(hovered_);
    hovered_ = now;
    if (!notify_listeners) return;
    bool restyle = false;
    // Hover listeners of elements that were or are under the pointer.
    for (auto& hb : hitboxes_) {
        Element* e = hb.element;
        bool was = std::find(before.begin(), before.end(), e->global_id) != before.end();
        bool is = std::find(now.begin(), now.end(), e->global_id) != now.end();
        if (was == is) continue;
        auto& i = *e->interactivity;
        if (i.hover_style || !i.drag_over_styles.empty() || i.drag_over_paths_style || e->style.cursor) restyle = true;
        for (auto& f : i.hover) f(is, *this, app_);
        if (external_drag_ && i.drop_paths_hover) i.drop_paths_hover(is, *this, app_);
    }
    if (restyle) refresh();
    set_cursor_from_hover();
}

std::optional<ResizeEdge> Window::frame_edge_at(Point position) const {
    const WindowDecorations decorations = platform_window_->window_decorations();
    if (decorations.kind != WindowDecorations::Kind::client) return std::nullopt;
    if (platform_window_->is_maximized() || platform_window_->is_fullscreen()) return std::nullopt;
    return frame_resize_edge(position, viewport_size(), decorations.tiling);
}

void Window::set_cursor_from_hover() {
    const auto hovered = [&] {
        if (!mouse_inside_) return CursorStyle::arrow;
        if (const std::optional<ResizeEdge> edge = frame_edge_at(mouse_)) return frame_resize_cursor(*edge);
        for (Element* e : hit_test(mouse_)) {
            // The innermost box with a cursor decides; walk up from the topmost hit.
            for (Element* p = e; p; p = p->parent)
                if (p->style.cursor) return *p->style.cursor;
        }
        return CursorStyle::arrow;
    };
    const CursorStyle style = hovered();
    if (cursor_ != style) {
        cursor_ = style;
        host_.set_cursor_style(style);
    }
}

template <class E>
bool Window::dispatch_mouse(const std::vector<Element*>& hit, const E& event,
                            std::vector<std::pair<DispatchPhase, Listener<E>>> Interactivity::*member) {
    propagate_ = true;
    for (auto it = hit.rbegin(); it != hit.rend() && propagate_; ++it)
        for (auto& [phase, f] : (*it)->interactivity.get()->*member)
            if (phase == DispatchPhase::capture && propagate_) f(event, *this, app_);
    for (auto it = hit.begin(); it != hit.end() && propagate_; ++it)
        for (auto& [phase, f] : (*it)->interactivity.get()->*member)
            if (phase == DispatchPhase::bubble && propagate_) f(event, *this, app_);
    return !propagate_;
}

DispatchEventResult Window::dispatch_event(const InputEvent& event) {
    propagate_ = true;
    default_prevented_ = false;
    // Listeners of the last frame stay valid until the next draw, which happens only
    // from a frame request, never during dispatch.
    std::visit(
        [&](const auto& e) {
            if constexpr (requires { handle_input(e); }) handle_input(e);
        },
        event);
    host_.flush_effects();
    return {propagate_, default_prevented_ || !propagate_};
}

void Window::handle_input(const MouseMoveEvent& e) {
    mouse_ = e.position;
    mouse_inside_ = true;
    modifiers_ = e.modifiers;
    auto hit = hit_test(e.position);
    dispatch_mouse(hit, e, &Interactivity::mouse_move);
    if (press_event_ && !drag_ && pressed_) {
        Point d = e.position - press_event_->position;
        if (std::abs(d.x) + std::abs(d.y) > 3) {
            for (auto& hb : hitboxes_)
                if (hb.element->global_id == *pressed_ && hb.element->interactivity->drag_payload) {
                    auto& i = *hb.element->interactivity;
                    drag_ = ActiveDrag{*i.drag_payload, i.drag_preview, e.position};
                    break;
                }
        }
    }
    if (drag_) {
        drag_->position = e.position;
        refresh();
        const DragPayload payload = drag_->payload;
        // Collected with the frame: a pointer move must not walk the whole tree.
        for (Element* el : drag_move_listeners_) {
            const DragMoveEvent move{e.position, e.pressed_button, el->bounds};
            auto listeners = el->interactivity->drag_move;
            for (auto& [type, f] : listeners)
                if (type == payload.type) f(payload, move, *this, app_);
        }
    }
    update_hover(true);
}

std::vector<Element*> Window::elements_listening(bool (*listening)(const Interactivity&)) const {
    std::vector<Element*> found;
    if (!root_) return found;
    std::vector<Element*> stack{root_.get()};
    while (!stack.empty()) {
        Element* e = stack.back();
        stack.pop_back();
        if (e->interactivity && listening(*e->interactivity)) found.push_back(e);
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
    return found;
}

void Window::end_drag() {
    if (!drag_) return;
    drag_.reset();
    pressed_.reset();
    press_event_.reset();
    refresh();
}

void Window::handle_input(const DragOutEnded& e) {
    // The other program had the pointer since the drag went out: the drag
    // inside the window is over whatever happened there.
    end_drag();
    for (Element* el : elements_listening([](const Interactivity& i) { return !i.drag_out_ended.empty(); })) {
        auto listeners = el->interactivity->drag_out_ended;
        for (auto& f : listeners) f(e, *this, app_);
    }
}

void Window::handle_input(const MouseExitEvent&) {
    mouse_inside_ = false;
    update_hover(true);
}

void Window::handle_input(const MouseDownEvent& e) {
    mouse_ = e.position;
    mouse_inside_ = true;
    modifiers_ = e.modifiers;
    // The band along the edges of a frame the window draws is the frame's, not the content's.
    if (e.button == MouseButton::left && !drag_) {
        if (const std::optional<ResizeEdge> edge = frame_edge_at(e.position)) {
            platform_window_->start_window_resize(*edge);
            return;
        }
    }
    auto hit = hit_test(e.position);
    // Focus goes to the focusable element under the pointer.
    for (Element* el : hit)
        if (el->interactivity->focus) {
            focus(*el->interactivity->focus);
            break;
        }
    dispatch_mouse(hit, e, &Interactivity::mouse_down);
    pressed_.reset();
    press_event_ = e;
    for (Element* el : hit) {
        auto& i = *el->interactivity;
        if (i.clicks_with(e.button) || i.active_style || i.drag_payload) {
            pressed_ = el->global_id;
            if (i.active_style) refresh();
            break;
        }
    }
    if (propagate_ && e.button == MouseButton::left && !hit.empty() &&
        hit.front()->interactivity->window_drag_area)
        platform_window_->start_window_move();
}

void Window::handle_input(const MouseUpEvent& e) {
    mouse_ = e.position;
    modifiers_ = e.modifiers;
    auto hit = hit_test(e.position);
    dispatch_mouse(hit, e, &Interactivity::mouse_up);
    if (drag_) {
        auto drag = std::move(*drag_);
        drag_.reset();
        for (Element* el : hit)
            if (has_drop_for(*el, drag.payload.type)) {
                for (auto& [type, f] : el->interactivity->drop)
                    if (type == drag.payload.type) f(drag.payload, *this, app_);
                break;
            }
        refresh();
    } else if (pressed_ && press_event_ && press_event_->button == e.button) {
        for (Element* el : hit)
            if (el->global_id == *pressed_) {
                ClickEvent click{*press_event_, e};
                auto listeners = el->interactivity->click;
                for (auto& c : listeners)
                    if (c.button == e.button) c.listener(click, *this, app_);
                break;
            }
    }
    if (pressed_) refresh();
    pressed_.reset();
    press_event_.reset();
}

void Window::handle_input(const ScrollWheelEvent& e) {
    mouse_ = e.position;
    auto hit = hit_test(e.position);
    dispatch_mouse(hit, e, &Interactivity::scroll_wheel);
    if (propagate_) handle_scroll(hit, e);
}

void Window::handle_input(const KeyDownEvent& e) {
    auto r = handle_key_down(e);
    default_prevented_ = r.default_prevented;
}

void Window::handle_input(const KeyUpEvent& e) {
    auto path = focus_path();
    for (auto it = path.rbegin(); it != path.rend() && propagate_; ++it)
        if ((*it)->interactivity)
            for (auto& [phase, f] : (*it)->interactivity->key_up) f(e, *this, app_);
}

void Window::handle_input(const ModifiersChangedEvent& e) {
    modifiers_ = e.modifiers;
}

void Window::handle_input(const FileDropEvent& e) {
    std::visit(
        [&](const auto& phase) {
            using P = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<P, FileDropEvent::Entered>) {
                external_drag_ = phase.paths;
                mouse_ = phase.position;
                mouse_inside_ = true;
                auto before = hovered_;
                update_hover(true);
                // Elements that were under the pointer already learn of the drag too.
                for (Element* el : hit_test(mouse_))
                    if (el->interactivity->drop_paths_hover &&
                        std::find(before.begin(), before.end(), el->global_id) != before.end())
                        el->interactivity->drop_paths_hover(true, *this, app_);
                refresh();
            } else if constexpr (std::is_same_v<P, FileDropEvent::Pending>) {
                mouse_ = phase.position;
                update_hover(true);
            } else if constexpr (std::is_same_v<P, FileDropEvent::Submitted>) {
                if (external_drag_)
                    for (Element* el : hit_test(phase.position))
                        if (el->interactivity->drop_paths) {
                            el->interactivity->drop_paths(*external_drag_, *this, app_);
                            break;
                        }
                end_external_drag();
            } else {
                end_external_drag();
                mouse_inside_ = false;  // the drag left the window
                update_hover(true);
            }
        },
        e.phase);
}

void Window::end_external_drag() {
    if (!external_drag_) return;
    // Elements still under the pointer hear that the drag left them.
    for (Element* el : hit_test(mouse_))
        if (el->interactivity->drop_paths_hover) el->interactivity->drop_paths_hover(false, *this, app_);
    external_drag_.reset();
    refresh();
}

void Window::handle_scroll(const std::vector<Element*>& hit, const ScrollWheelEvent& e) {
    Point d = e.delta.pixel_delta(20.f);
    for (Element* el : hit) {
        auto& st = el->interactivity->scroll;
        if (!st) continue;
        auto max = st->max_offset();
        Point before = st->offset;
        // Positive deltas scroll towards the start (wheel up).
        if (el->style.overflow_y == Overflow::scroll) st->offset.y = std::clamp(st->offset.y - d.y, 0.f, max.y);
        if (el->style.overflow_x == Overflow::scroll) st->offset.x = std::clamp(st->offset.x - d.x, 0.f, max.x);
        if (!(st->offset == before)) {
            refresh();
            default_prevented_ = true;
            return;
        }
    }
}

Element* Window::focused_element() const {
    if (!focused_ || !root_) return nullptr;
    std::vector<Element*> stack{root_.get()};
    while (!stack.empty()) {
        Element* e = stack.back();
        stack.pop_back();
        if (e->interactivity && e->interactivity->focus && e->interactivity->focus->id() == *focused_) return e;
        for (auto& c : e->children)
            if (c) stack.push_back(c.get());
    }
    return nullptr;
}

std::vector<Element*> Window::focus_path() const {
    std::vector<Element*> path;
    Element* e = focused_element();
    if (!e) e = root_.get();
    for (; e; e = e->parent) path.push_back(e);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<std::string> Window::key_context_path() const {
    std::vector<std::string> out;
    for (Element* e : focus_path())
        if (e->interactivity && !e->interactivity->key_context.empty()) out.push_back(e->interactivity->key_context);
    return out;
}

bool Window::contains_focused(uint64_t focus_id) const {
    for (Element* e = focused_element(); e; e = e->parent)
        if (e->interactivity && e->interactivity->focus && e->interactivity->focus->id() == focus_id) return true;
    return false;
}

void Window::focus(const FocusHandle& handle) {
    if (focused_ == handle.id()) return;
    focused_ = handle.id();
    pending_keystrokes_.clear();
    refresh();
}

void Window::blur() {
    focused_.reset();
    refresh();
}

void Window::focus_next() {
    if (focusables_.empty()) return;
    size_t at = focusables_.size() - 1;
    for (size_t k = 0; k < focusables_.size(); ++k)
        if (focusables_[k]->interactivity->focus->id() == focused_) at = k;
    focus(*focusables_[(at + 1) % focusables_.size()]->interactivity->focus);
}

void Window::focus_prev() {
    if (focusables_.empty()) return;
    size_t at = 0;
    for (size_t k = 0; k < focusables_.size(); ++k)
        if (focusables_[k]->interactivity->focus->id() == focused_) at = k;
    focus(*focusables_[(at + focusables_.size() - 1) % focusables_.size()]->interactivity->focus);
}

bool Window::dispatch_action(const Action& action) {
    auto path = focus_path();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (!(*it)->interactivity) continue;
        for (auto& [type, f] : (*it)->interactivity->actions)
            if (type == action.type()) {
                f(action, *this, app_);
                host_.flush_effects();
                return true;
            }
    }
    return host_.dispatch_global_action(action);
}

DispatchEventResult Window::handle_key_down(const KeyDownEvent& e) {
    auto path = focus_path();
    propagate_ = true;
    for (Element* el : path)
        if (el->interactivity && propagate_)
            for (auto& [phase, f] : el->interactivity->key_down)
                if (phase == DispatchPhase::capture && propagate_) f(e, *this, app_);
    if (!propagate_) return {false, true};

    std::vector<std::string> contexts;
    for (Element* el : path)
        if (el->interactivity && !el->interactivity->key_context.empty()) contexts.push_back(el->interactivity->key_context);
    pending_keystrokes_.push_back(e.keystroke);
    auto match = host_.keymap().match(pending_keystrokes_, contexts);
    if (match.complete.empty() && !match.pending && pending_keystrokes_.size() > 1) {
        // A broken sequence: try the last keystroke alone.
        pending_keystrokes_ = {e.keystroke};
        match = host_.keymap().match(pending_keystrokes_, contexts);
    }
    for (const KeyBinding* b : match.complete) {
        if (dispatch_action(*b->action)) {
            pending_keystrokes_.clear();
            return {false, true};
        }
    }
    if (match.pending) return {false, true};
    pending_keystrokes_.clear();

    for (auto it = path.rbegin(); it != path.rend() && propagate_; ++it)
        if ((*it)->interactivity)
            for (auto& [phase, f] : (*it)->interactivity->key_down)
                if (phase == DispatchPhase::bubble && propagate_) f(e, *this, app_);
    if (!propagate_) return {false, true};
    if (e.keystroke.key == "tab" && !e.keystroke.modifiers.control && !e.keystroke.modifiers.alt) {
        if (e.keystroke.modifiers.shift) focus_prev();
        else focus_next();
        return {false, true};
    }
    return {true, false};
}

std::optional<Bounds> Window::element_bounds(std::string_view id) const {
    auto it = by_id_.find(id);
    if (it == by_id_.end()) return std::nullopt;
    return it->second->bounds;
}

Element* Window::element_by_id(std::string_view id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

void Window::set_text_input_handler(std::unique_ptr<TextInputHandler> handler) {
    platform_window_->set_input_handler(std::move(handler));
}

}  // namespace kelv
