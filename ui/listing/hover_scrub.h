// Scrubbing a video's hover preview: the user presses the left button on the
// preview and drags sideways. The pointer may leave the preview meanwhile, so
// the window's root follows the drag: a move with the button held seeks to
// the time under the pointer, a release (or a move without the button) ends
// the drag.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/explorer_util/hover_seek.h"
#include "kelv/platform/input_event.h"

namespace vorna::ui {

// The part of the hover preview's state the scrub changes.
struct HoverScrubState {
    bool video_with_duration = false; // the preview shows a video whose duration is known
    std::string path;
    double duration = 0; // seconds
    bool scrub_allowed = false;
    double scrub_position = 0; // seconds
    std::uint64_t scrub_generation = 0;
    bool scrubbing = false; // both set while a scrub moves the preview
    bool scrub_shown = false;
    std::optional<core::HoverSeekRequest> pending_seek; // held back while the drag went on
};

// Where the preview was last drawn.
struct HoverPreviewBounds {
    float left = 0;
    float width = 0;
};

// The hover preview as the scrub drives it.
class HoverScrubTarget {
  public:
    virtual ~HoverScrubTarget() = default;
    virtual HoverScrubState& scrub_state() = 0;
    // A seek of the shown preview; none is the command that changes nothing.
    virtual void begin_hover_seek(std::optional<core::HoverSeekRequest> seek) = 0;
    // What the preview's delay leads to now (show the hovered item, or nothing).
    virtual void apply_delayed_hover_state() = 0;
    // Performs a seek that was held back while the user dragged.
    virtual void seek_hover_preview(const core::HoverSeekRequest& seek) = 0;
    virtual void redraw() = 0;
};

// The time under the pointer at `x`.
void scrub_hover_preview(HoverScrubTarget& preview, HoverPreviewBounds bounds, float x);
// Ends the drag: clears `dragging`, lets the preview catch up and performs a held-back seek.
void end_hover_scrub(HoverScrubTarget& preview, bool& dragging);

// The root's two listeners; both do nothing unless a scrub drag is on.
void hover_scrub_pointer_moved(HoverScrubTarget& preview, bool& dragging, HoverPreviewBounds bounds,
                               const kelv::MouseMoveEvent& event);
void hover_scrub_released(HoverScrubTarget& preview, bool& dragging);

} // namespace vorna::ui
