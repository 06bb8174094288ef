#pragma once
// Elements: the tree a view renders, rebuilt on every frame. Boxes (div) carry a style
// record, children and listeners; leaves (text, svg, img, canvas) measure and paint
// themselves. The window lays the tree out, paints it and routes input through it.
//
// The tree's node types are in kelv/layout/element_tree.h; here are the fluent builders and
// the generic box.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kelv/layout/element_tree.h"

namespace kelv {

// --- fluent builders -------------------------------------------------------------------
// Builders take the element as an rvalue and hand back a new value, so that a conditional
// append written as `root = std::move(root).child(x)` moves from `root` into a fresh element
// before assigning it back (a reference result would assign the element to itself and lose
// its contents). Calling a builder on a named element without std::move does not compile.

template <class D>
class Styled {
public:
    D self() { return std::move(static_cast<D&>(*this)); }
    Style& s() { return static_cast<D&>(*this).style; }

    D w(Length v) && { s().width = v; return self(); }
    D h(Length v) && { s().height = v; return self(); }
    D size(Length v) && { s().width = v; s().height = v; return self(); }
    D w_full() && { return std::move(*this).w(relative(1)); }
    D h_full() && { return std::move(*this).h(relative(1)); }
    D size_full() && { return std::move(*this).w_full().h_full(); }
    D min_w(Length v) && { s().min_width = v; return self(); }
    D min_h(Length v) && { s().min_height = v; return self(); }
    D max_w(Length v) && { s().max_width = v; return self(); }
    D max_h(Length v) && { s().max_height = v; return self(); }
    D hidden() && { s().display = Display::none; return self(); }

    D flex() && { s().display = Display::flex; return self(); }
    D flex_row() && { s().flex_direction = FlexDirection::row; return self(); }
    D flex_col() && { s().flex_direction = FlexDirection::column; return self(); }
    D flex_row_reverse() && { s().flex_direction = FlexDirection::row_reverse; return self(); }
    D flex_col_reverse() && { s().flex_direction = FlexDirection::column_reverse; return self(); }
    D flex_wrap() && { s().flex_wrap = FlexWrap::wrap; return self(); }
    D flex_grow(float g = 1) && { s().flex_grow = g; return self(); }
    D flex_shrink(float v = 1) && { s().flex_shrink = v; return self(); }
    D flex_shrink_0() && { return std::move(*this).flex_shrink(0); }
    D flex_none() && { s().flex_grow = 0; s().flex_shrink = 0; return self(); }
    D flex_basis(Length v) && { s().flex_basis = v; return self(); }
    D flex_1() && { s().flex_grow = 1; s().flex_shrink = 1; s().flex_basis = relative(0); return self(); }
    D gap(float v) && { s().gap_x = v; s().gap_y = v; return self(); }
    D gap_x(float v) && { s().gap_x = v; return self(); }
    D gap_y(float v) && { s().gap_y = v; return self(); }
    D items_start() && { s().align_items = AlignItems::start; return self(); }
    D items_end() && { s().align_items = AlignItems::end; return self(); }
    D items_center() && { s().align_items = AlignItems::center; return self(); }
    D items_stretch() && { s().align_items = AlignItems::stretch; return self(); }
    D items_baseline() && { s().align_items = AlignItems::baseline; return self(); }
    D self_start() && { s().align_self = AlignItems::start; return self(); }
    D self_end() && { s().align_self = AlignItems::end; return self(); }
    D self_center() && { s().align_self = AlignItems::center; return self(); }
    D self_stretch() && { s().align_self = AlignItems::stretch; return self(); }
    D self_baseline() && { s().align_self = AlignItems::baseline; return self(); }
    D justify_start() && { s().justify_content = JustifyContent::start; return self(); }
    D justify_end() && { s().justify_content = JustifyContent::end; return self(); }
    D justify_center() && { s().justify_content = JustifyContent::center; return self(); }
    D justify_between() && { s().justify_content = JustifyContent::space_between; return self(); }
    D justify_around() && { s().justify_content = JustifyContent::space_around; return self(); }
    D justify_evenly() && { s().justify_content = JustifyContent::space_evenly; return self(); }

    D p(Length v) && { s().padding = Edges<Length>::all(v); return self(); }
    D px(Length v) && { s().padding.left = v; s().padding.right = v; return self(); }
    D py(Length v) && { s().padding.top = v; s().padding.bottom = v; return self(); }
    D pt(Length v) && { s().padding.top = v; return self(); }
    D pr(Length v) && { s().padding.right = v; return self(); }
    D pb(Length v) && { s().padding.bottom = v; return self(); }
    D pl(Length v) && { s().padding.left = v; return self(); }
    D m(Length v) && { s().margin = Edges<Length>::all(v); return self(); }
    D mx(Length v) && { s().margin.left = v; s().margin.right = v; return self(); }
    D my(Length v) && { s().margin.top = v; s().margin.bottom = v; return self(); }
    D mt(Length v) && { s().margin.top = v; return self(); }
    D mr(Length v) && { s().margin.right = v; return self(); }
    D mb(Length v) && { s().margin.bottom = v; return self(); }
    D ml(Length v) && { s().margin.left = v; return self(); }
    // Auto margins: `mx_auto` centres along a row, `ml_auto` pushes to the far end.
    D m_auto() && { return std::move(*this).m(Length::automatic()); }
    D mx_auto() && { return std::move(*this).mx(Length::automatic()); }
    D my_auto() && { return std::move(*this).my(Length::automatic()); }
    D ml_auto() && { return std::move(*this).ml(Length::automatic()); }
    D mr_auto() && { return std::move(*this).mr(Length::automatic()); }
    D mt_auto() && { return std::move(*this).mt(Length::automatic()); }
    D mb_auto() && { return std::move(*this).mb(Length::automatic()); }

    D relative_position() && { s().position = Position::relative; return self(); }
    D absolute() && { s().position = Position::absolute; return self(); }
    D top(Length v) && { s().inset.top = v; return self(); }
    D right(Length v) && { s().inset.right = v; return self(); }
    D bottom(Length v) && { s().inset.bottom = v; return self(); }
    D left(Length v) && { s().inset.left = v; return self(); }
    D inset(Length v) && { s().inset = Edges<Length>::all(v); return self(); }
    D overflow_hidden() && { s().overflow_x = s().overflow_y = Overflow::hidden; return self(); }
    D overflow_x_hidden() && { s().overflow_x = Overflow::hidden; return self(); }
    D overflow_y_hidden() && { s().overflow_y = Overflow::hidden; return self(); }
    D overflow_scroll() && { s().overflow_x = s().overflow_y = Overflow::scroll; return self(); }
    D overflow_x_scroll() && { s().overflow_x = Overflow::scroll; return self(); }
    D overflow_y_scroll() && { s().overflow_y = Overflow::scroll; return self(); }

    D bg(Hsla c) && { s().background = c; return self(); }
    D border(float w) && { s().border_widths = Edges<float>::all(w); return self(); }
    D border_t(float w) && { s().border_widths.top = w; return self(); }
    D border_r(float w) && { s().border_widths.right = w; return self(); }
    D border_b(float w) && { s().border_widths.bottom = w; return self(); }
    D border_l(float w) && { s().border_widths.left = w; return self(); }
    D border_color(Hsla c) && { s().border_color = c; return self(); }
    D border_dashed() && { s().border_style = BorderStyle::dashed; return self(); }
    D rounded(float r) && { s().corner_radii = Corners<float>::all(r); return self(); }
    D rounded_tl(float r) && { s().corner_radii.top_left = r; return self(); }
    D rounded_tr(float r) && { s().corner_radii.top_right = r; return self(); }
    D rounded_br(float r) && { s().corner_radii.bottom_right = r; return self(); }
    D rounded_bl(float r) && { s().corner_radii.bottom_left = r; return self(); }
    D shadow(std::vector<BoxShadow> shadows) && { s().box_shadows = std::move(shadows); return self(); }
    D opacity(float o) && { s().opacity = o; return self(); }
    D cursor(CursorStyle c) && { s().cursor = c; return self(); }
    D cursor_pointer() && { return std::move(*this).cursor(CursorStyle::pointing_hand); }

    D text_size(float v) && { s().text.font_size = v; return self(); }
    D text_color(Hsla c) && { s().text.color = c; return self(); }
    D font_weight(FontWeight w) && { s().text.font_weight = w; return self(); }
    D font_family(std::string f) && { s().text.font_family = std::move(f); return self(); }
    D text_align(TextAlign a) && { s().text.align = a; return self(); }
    D text_center() && { return std::move(*this).text_align(TextAlign::center); }
    D whitespace_nowrap() && { s().text.white_space = WhiteSpace::nowrap; return self(); }
    D text_ellipsis() && { s().text.overflow = TextOverflow::ellipsis; return self(); }
    D truncate() && { return std::move(*this).whitespace_nowrap().text_ellipsis(); }
    D line_clamp(int lines) && { s().text.line_clamp = lines; return self(); }
    D line_height(float v) && { s().text.line_height = v; return self(); }
    D italic() && { s().text.italic = true; return self(); }

    // Changes the whole style record at once.
    D with_style(const std::function<void(Style&)>& f) && { f(s()); return self(); }
};

template <class D>
class InteractiveElement {
public:
    D self() { return std::move(static_cast<D&>(*this)); }
    Interactivity& i() { return static_cast<D&>(*this).interact(); }

    D id(ElementId v) && { static_cast<D&>(*this).element_id = std::move(v); return self(); }
    D on_mouse_down(MouseButton button, Listener<MouseDownEvent> f) && {
        i().mouse_down.emplace_back(DispatchPhase::bubble, [button, f = std::move(f)](const MouseDownEvent& e, Window& w, App& a) {
            if (e.button == button) f(e, w, a);
        });
        return self();
    }
    D capture_any_mouse_down(Listener<MouseDownEvent> f) && { i().mouse_down.emplace_back(DispatchPhase::capture, std::move(f)); return self(); }
    D on_any_mouse_down(Listener<MouseDownEvent> f) && { i().mouse_down.emplace_back(DispatchPhase::bubble, std::move(f)); return self(); }
    D on_mouse_up(MouseButton button, Listener<MouseUpEvent> f) && {
        i().mouse_up.emplace_back(DispatchPhase::bubble, [button, f = std::move(f)](const MouseUpEvent& e, Window& w, App& a) {
            if (e.button == button) f(e, w, a);
        });
        return self();
    }
    D on_mouse_move(Listener<MouseMoveEvent> f) && { i().mouse_move.emplace_back(DispatchPhase::bubble, std::move(f)); return self(); }
    D on_scroll_wheel(Listener<ScrollWheelEvent> f) && { i().scroll_wheel.emplace_back(DispatchPhase::bubble, std::move(f)); return self(); }
    D on_key_down(Listener<KeyDownEvent> f) && { i().key_down.emplace_back(DispatchPhase::bubble, std::move(f)); return self(); }
    D capture_key_down(Listener<KeyDownEvent> f) && { i().key_down.emplace_back(DispatchPhase::capture, std::move(f)); return self(); }
    D on_key_up(Listener<KeyUpEvent> f) && { i().key_up.emplace_back(DispatchPhase::bubble, std::move(f)); return self(); }
    // Press and release of the primary button on the element.
    D on_click(Listener<ClickEvent> f) && { return std::move(*this).on_click(MouseButton::left, std::move(f)); }
    D on_click(MouseButton button, Listener<ClickEvent> f) && {
        i().click.push_back({button, std::move(f)});
        return self();
    }
    D on_hover(std::function<void(bool, Window&, App&)> f) && { i().hover.push_back(std::move(f)); return self(); }
    template <class A>
    D on_action(std::function<void(const A&, Window&, App&)> f) && {
        i().actions.emplace_back(typeid(A), [f = std::move(f)](const Action& a, Window& w, App& app) {
            f(static_cast<const A&>(a), w, app);
        });
        return self();
    }
    D hover(std::function<void(Style&)> f) && { i().hover_style = std::move(f); return self(); }
    D active(std::function<void(Style&)> f) && { i().active_style = std::move(f); return self(); }
    D focus_style(std::function<void(Style&)> f) && { i().focus_style = std::move(f); return self(); }
    D track_focus(const FocusHandle& h) && { i().focus = h; return self(); }
    D tab_stop(int index = 0) && { i().tab_index = index; return self(); }
    D key_context(std::string context) && { i().key_context = std::move(context); return self(); }
    D occlude() && { i().occlude = true; return self(); }
    D window_drag_area() && { i().window_drag_area = true; return self(); }
    D track_scroll(const ScrollHandle& h) && { i().scroll = h.state(); return self(); }

    // Starts a drag carrying `payload` when the pointer moves with the button held.
    template <class P>
    D on_drag(P payload, std::function<AnyElement(const P&, Window&, App&)> preview) && {
        auto shared = std::make_shared<const P>(std::move(payload));
        i().drag_payload = DragPayload{typeid(P), shared};
        i().drag_preview = [shared, preview = std::move(preview)](Window& w, App& a) { return preview(*shared, w, a); };
        return self();
    }
    template <class P>
    D on_drop(std::function<void(const P&, Window&, App&)> f) && {
        i().drop.emplace_back(typeid(P), [f = std::move(f)](const DragPayload& p, Window& w, App& a) { f(*p.as<P>(), w, a); });
        return self();
    }
    template <class P>
    D drag_over(std::function<void(Style&)> f) && {
        i().drag_over_styles.emplace_back(typeid(P), std::move(f));
        return self();
    }
    // Files dropped from other programs, the style while they are dragged over the element,
    // and a listener told when such a drag comes over the element and leaves it.
    D on_drop_paths(Listener<std::vector<std::filesystem::path>> f) && { i().drop_paths = std::move(f); return self(); }
    D drag_over_paths(std::function<void(Style&)> f) && { i().drag_over_paths_style = std::move(f); return self(); }
    D on_drag_paths_hover(std::function<void(bool, Window&, App&)> f) && { i().drop_paths_hover = std::move(f); return self(); }
    // Every pointer move while a drag carrying a `P` runs, inside the window or not.
    template <class P>
    D on_drag_move(std::function<void(const P&, const DragMoveEvent&, Window&, App&)> f) && {
        i().drag_move.emplace_back(typeid(P), [f = std::move(f)](const DragPayload& p, const DragMoveEvent& e, Window& w,
                                                                 App& a) { f(*p.as<P>(), e, w, a); });
        return self();
    }
    D on_drag_out_ended(Listener<DragOutEnded> f) && { i().drag_out_ended.push_back(std::move(f)); return self(); }

    D role(std::string r) && { a11y().role = std::move(r); return self(); }
    D aria_label(std::string l) && { a11y().label = std::move(l); return self(); }
    D aria_value(std::string v) && { a11y().value = std::move(v); return self(); }
    D aria_state(std::string s) && { a11y().states.push_back(std::move(s)); return self(); }
    // A control holding a number from `min` to `max`, moved by `step` at a time.
    D aria_range(double min, double max, double step) && { a11y().range = AccessibleRange{min, max, step}; return self(); }
    D on_accessible_increment(Listener<AccessibleStepEvent> f) && { a11y().increment = std::move(f); return self(); }
    D on_accessible_decrement(Listener<AccessibleStepEvent> f) && { a11y().decrement = std::move(f); return self(); }

private:
    Accessibility& a11y() {
        auto& e = static_cast<D&>(*this);
        if (!e.accessibility) e.accessibility = std::make_unique<Accessibility>();
        return *e.accessibility;
    }
};

// The generic box.
class Div : public Element, public Styled<Div>, public InteractiveElement<Div> {
public:
    using Styled<Div>::self;
    Div child(AnyElement c) && {
        if (c) children.push_back(std::move(c));
        return self();
    }
    Div children_from(std::vector<AnyElement> cs) && {
        for (auto& c : cs)
            if (c) children.push_back(std::move(c));
        return self();
    }
    Div when(bool condition, const std::function<Div(Div&&)>& f) && {
        if (condition) return f(self());
        return self();
    }
};

Div div();

}  // namespace kelv
