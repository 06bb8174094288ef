#include "uikit/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kelv/element/element_host.h"
#include "kelv/paint/theme.h"
#include "kelv/window/window.h"

namespace vorna::uikit {

namespace {

constexpr float thumb_inset = 2;

// What a drag of a thumb carries: the scroll state it moves.
struct ThumbDrag {
    std::shared_ptr<kelv::ScrollState> scroll;
};

// Where on its thumb the pointer holds the bar being dragged. There is one pointer, so one
// grab at a time; it lives outside the elements, which are built afresh on every frame while
// the drag goes on.
struct ThumbGrab {
    std::weak_ptr<kelv::ScrollState> scroll;
    float at = 0; // from the thumb's start
};
ThumbGrab& thumb_grab() {
    static ThumbGrab grab;
    return grab;
}

} // namespace

ThumbPlace scroll_thumb_place(float track, float viewport, float content, float offset) {
    if (!(track > 0) || !(viewport > 0)) return {};
    const float overflow = std::max(content - viewport, 0.f);
    // On a track shorter than the minimum thumb, the thumb takes half of it
    // so that it still has room to move.
    const float shortest = std::min(min_scroll_thumb, track / 2);
    const float length = std::min(std::max(track * viewport / std::max(content, viewport), shortest), track);
    const float travel = track - length;
    const float top = overflow > 0 ? std::clamp(offset, 0.f, overflow) / overflow * travel : 0;
    return {top, length};
}

float scroll_offset_for_thumb(float thumb_top, float track, float viewport, float content) {
    const float overflow = std::max(content - viewport, 0.f);
    const float travel = track - scroll_thumb_place(track, viewport, content, 0).length;
    if (!(travel > 0)) return 0;
    return std::clamp(thumb_top / travel * overflow, 0.f, overflow);
}

namespace {

float along(kelv::Point p, ScrollAxis axis) {
    return axis == ScrollAxis::vertical ? p.y : p.x;
}
float along(kelv::Size s, ScrollAxis axis) {
    return axis == ScrollAxis::vertical ? s.height : s.width;
}

// Scrolls by the thumb: `thumb_start` px along a track `track` px long.
void scroll_by_thumb(kelv::ScrollState& scroll, ScrollAxis axis, float thumb_start, float track, kelv::Window& window) {
    float& offset = axis == ScrollAxis::vertical ? scroll.offset.y : scroll.offset.x;
    offset = scroll_offset_for_thumb(thumb_start, track, along(scroll.viewport, axis), along(scroll.content, axis));
    scroll.clamp();
    window.refresh();
}

} // namespace

void ScrollBar::after_layout(kelv::ElementHost& host) {
    Geometry& g = *geometry;
    const float viewport = scroll ? along(scroll->viewport, axis) : 0;
    const float content = scroll ? along(scroll->content, axis) : 0;
    const float offset = scroll ? along(scroll->offset, axis) : 0;
    const float track = along(bounds.size, axis);
    g.shown = content - viewport >= 0.5f && track > 0;
    if (!g.shown) {
        style.display = kelv::Display::none;
        return;
    }
    g.track = bounds;
    g.thumb = scroll_thumb_place(track, viewport, content, offset);
    const kelv::Theme* theme = host.theme();
    const kelv::Theme fallback = kelv::Theme::for_mode(kelv::ThemeMode::light);
    const kelv::Theme& colors = theme != nullptr ? *theme : fallback;
    style.background = colors.scrollbar_track;
    if (!children.empty() && children.front()) {
        kelv::Element& thumb = *children.front();
        const float across = (axis == ScrollAxis::vertical ? bounds.size.width : bounds.size.height) - 2 * thumb_inset;
        thumb.bounds = axis == ScrollAxis::vertical
                           ? kelv::Bounds{{bounds.left() + thumb_inset, bounds.top() + g.thumb.top},
                                          {std::max(across, 0.f), g.thumb.length}}
                           : kelv::Bounds{{bounds.left() + g.thumb.top, bounds.top() + thumb_inset},
                                          {g.thumb.length, std::max(across, 0.f)}};
        thumb.style.background = colors.scrollbar_thumb;
        thumb.interact().hover_style = [hover = colors.scrollbar_thumb_hover](kelv::Style& s) {
            s.background = hover;
        };
    }
    if (!accessibility) accessibility = std::make_unique<kelv::Accessibility>();
    accessibility->value = std::to_string(std::clamp(std::lround(offset / (content - viewport) * 100), 0L, 100L));
}

namespace {

ScrollBar scroll_bar(kelv::ElementId id, const kelv::ScrollHandle& handle, ScrollAxis axis) {
    ScrollBar bar;
    bar.element_id = std::move(id);
    bar.scroll = handle.state();
    bar.axis = axis;
    bar.style.position = kelv::Position::absolute;
    bar.style.inset.right = kelv::px(0);
    bar.style.inset.bottom = kelv::px(0);
    if (axis == ScrollAxis::vertical) {
        bar.style.inset.top = kelv::px(0);
        bar.style.width = kelv::px(scroll_bar_width);
    } else {
        bar.style.inset.left = kelv::px(0);
        bar.style.height = kelv::px(scroll_bar_width);
    }
    bar.children.push_back(kelv::div().absolute().top(0).left(0).size(0).rounded(3));
    std::shared_ptr<kelv::ScrollState> scroll = bar.scroll;
    std::shared_ptr<ScrollBar::Geometry> geometry = bar.geometry;
    if (axis == ScrollAxis::horizontal) bar = std::move(bar).aria_state("horizontal");
    // Presses on the bar are the bar's: the rows under it neither select nor open a menu.
    return std::move(bar)
        .role("scrollbar")
        .on_any_mouse_down([scroll, geometry, axis](const kelv::MouseDownEvent& e, kelv::Window& window, kelv::App&) {
            window.stop_propagation();
            const ScrollBar::Geometry& g = *geometry;
            if (e.button != kelv::MouseButton::left || !g.shown) return;
            const float pressed = along(e.position, axis) - along(g.track.origin, axis);
            float at = pressed - g.thumb.top;
            if (at < 0 || at > g.thumb.length) {
                at = g.thumb.length / 2;
                scroll_by_thumb(*scroll, axis, pressed - at, along(g.track.size, axis), window);
            }
            thumb_grab() = {scroll, at};
        })
        .on_drag<ThumbDrag>(ThumbDrag{scroll},
                            [](const ThumbDrag&, kelv::Window&, kelv::App&) { return kelv::AnyElement(); })
        .on_drag_move<ThumbDrag>(
            [scroll, axis](const ThumbDrag& drag, const kelv::DragMoveEvent& e, kelv::Window& window, kelv::App&) {
                const ThumbGrab& grab = thumb_grab();
                if (drag.scroll != scroll || grab.scroll.lock() != scroll) return;
                scroll_by_thumb(*scroll, axis, along(e.position, axis) - along(e.bounds.origin, axis) - grab.at,
                                along(e.bounds.size, axis), window);
            });
}

} // namespace

ScrollBar vertical_scroll_bar(kelv::ElementId id, const kelv::ScrollHandle& scroll) {
    return scroll_bar(std::move(id), scroll, ScrollAxis::vertical);
}

ScrollBar horizontal_scroll_bar(kelv::ElementId id, const kelv::ScrollHandle& scroll) {
    return scroll_bar(std::move(id), scroll, ScrollAxis::horizontal);
}

kelv::Div scroll_frame(kelv::AnyElement scroller, kelv::ElementId bar_id, const kelv::ScrollHandle& scroll) {
    return kelv::div()
        .relative_position()
        .flex()
        .flex_col()
        .child(std::move(scroller))
        .child(vertical_scroll_bar(std::move(bar_id), scroll));
}

} // namespace vorna::uikit
