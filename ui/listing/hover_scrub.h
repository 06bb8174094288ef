// Scrubbing a video's hover preview: the user presses the left button on the
// tile's scrub bar and drags sideways. The pointer may leave the bar
// meanwhile, so the window's root follows the drag: a move with the button
// held shows the still at the time under the pointer, a release (or a move
// without the button) ends the drag and playback goes on from there.
#pragma once

#include "core/explorer_util/hover_preview.h"
#include "kelv/platform/input_event.h"

namespace vorna::ui {

// Where the scrub bar was last drawn.
struct HoverPreviewBounds {
    float left = 0;
    float width = 0;
};

// The hover preview as the scrub drives it.
class HoverScrubTarget {
  public:
    virtual ~HoverScrubTarget() = default;
    virtual core::HoverPreview& hover() = 0;
    virtual void begin_hover_preview(core::HoverCommand command) = 0;
    // Moves on to an item the pointer reached while the bar was held.
    virtual void seek_hover_preview(const core::QueuedHover& item) = 0;
    virtual void start_hover_tick() = 0;
    virtual void redraw() = 0;
};

// The press on the bar at `x`: the bar is held and its still shown.
void hover_scrub_pressed(HoverScrubTarget& preview, bool& dragging, HoverPreviewBounds bounds, float x);
// The time under the pointer at `x`, while the bar is held.
void scrub_hover_preview(HoverScrubTarget& preview, HoverPreviewBounds bounds, float x);
// Ends the drag: clears `dragging`, resumes playback at the scrubbed time
// (or ends the hover the pointer left) and moves on to a queued item.
void end_hover_scrub(HoverScrubTarget& preview, bool& dragging);

// The root's two listeners; both do nothing unless a scrub drag is on.
void hover_scrub_pointer_moved(HoverScrubTarget& preview, bool& dragging, HoverPreviewBounds bounds,
                               const kelv::MouseMoveEvent& event);
void hover_scrub_released(HoverScrubTarget& preview, bool& dragging);

} // namespace vorna::ui
