#pragma once
// The scroll bar of a scrolling box: a thumb on a track over the box's right edge, as
// long against the track as the view is against the content (never shorter than 24 px), in the
// theme's scroll-bar colours. A press on the track brings the thumb's centre under the pointer;
// while the button stays held the thumb follows the pointer, wherever it goes. Assistive
// programs see a "scrollbar" whose value is how far down the view is, from 0 to 100. A box that
// scrolls sideways has the same bar along its bottom edge.
//
// The bar reads the box's scroll state once the window has laid the frame out, so the thumb
// always matches the frame it is painted in; while everything fits it is not shown.
//
//   scroll_frame(virtual_list(...).track(rows).flex_1().min_h(0).w_full(), "rows-scroll-bar", rows.scroll())
//       .flex_1().min_h(0).w_full()

#include <cstdint>
#include <memory>

#include "kelv/element/element.h"

namespace vorna::uikit {

inline constexpr float scroll_bar_width = 10;
inline constexpr float min_scroll_thumb = 24;

// The thumb on a track `track` px long, for a view `viewport` px long over `content` px of
// content scrolled by `offset` px.
struct ThumbPlace {
    float top = 0; // from the track's start (its left end for a horizontal bar)
    float length = 0;
};
ThumbPlace scroll_thumb_place(float track, float viewport, float content, float offset);

// The scroll offset (0 to content - viewport) that puts the thumb's start `thumb_top` px down the track.
float scroll_offset_for_thumb(float thumb_top, float track, float viewport, float content);

enum class ScrollAxis : std::uint8_t { vertical, horizontal };

// The bar: a track with one thumb. The window lays it out like a box; after the layout it
// places the thumb from the scroll state of the box it serves.
class ScrollBar : public kelv::Element, public kelv::Styled<ScrollBar>, public kelv::InteractiveElement<ScrollBar> {
  public:
    using kelv::Styled<ScrollBar>::self;

    // Where the bar and its thumb lie in the window at the last layout, for its listeners.
    struct Geometry {
        kelv::Bounds track;
        ThumbPlace thumb;
        bool shown = false;
    };

    std::shared_ptr<kelv::ScrollState> scroll;
    ScrollAxis axis = ScrollAxis::vertical;
    std::shared_ptr<Geometry> geometry = std::make_shared<Geometry>();

    void after_layout(kelv::ElementHost& host) override;
};

// The bar of the box that tracks `scroll`, over the right edge of the box that holds it (an
// absolute box at top 0, right 0, bottom 0, `scroll_bar_width` wide): put it beside the
// scrolling box in a box of relative position with the same bounds; `.top(px)` leaves room
// for a header above the scrolling part.
ScrollBar vertical_scroll_bar(kelv::ElementId id, const kelv::ScrollHandle& scroll);

// The same along the bottom edge (left 0, right 0, bottom 0, `scroll_bar_width` high), for a
// box that scrolls sideways; assistive programs see it with the state "horizontal".
ScrollBar horizontal_scroll_bar(kelv::ElementId id, const kelv::ScrollHandle& scroll);

// A box of relative position laid out as a column, holding `scroller` (which fills it: give it
// flex_1, min_h(0) and w_full, and have it track `scroll`) with its bar over the right edge.
// Size the box as the scroller itself would have been sized.
kelv::Div scroll_frame(kelv::AnyElement scroller, kelv::ElementId bar_id, const kelv::ScrollHandle& scroll);

} // namespace vorna::uikit
