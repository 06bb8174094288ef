#include "ui/listing/hover_scrub.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorna::ui {

void scrub_hover_preview(HoverScrubTarget& preview, HoverPreviewBounds bounds, float x) {
    if (!(bounds.width > 0)) return;
    HoverScrubState& state = preview.scrub_state();
    if (state.video_with_duration && state.scrub_allowed) {
        const float fraction = (x - bounds.left) / bounds.width;
        const double clamped = std::isfinite(fraction) ? std::clamp(static_cast<double>(fraction), 0.0, 1.0) : 0.0;
        state.scrubbing = true;
        state.scrub_shown = true;
        state.scrub_position = state.duration * clamped;
        ++state.scrub_generation;
        preview.begin_hover_seek(
            core::HoverSeekRequest{.path = state.path, .precise = true, .seconds = state.scrub_position});
    } else {
        preview.begin_hover_seek(std::nullopt);
    }
    preview.redraw();
}

void end_hover_scrub(HoverScrubTarget& preview, bool& dragging) {
    dragging = false;
    preview.apply_delayed_hover_state();
    if (std::optional<core::HoverSeekRequest> pending =
            std::exchange(preview.scrub_state().pending_seek, std::nullopt)) {
        preview.seek_hover_preview(*pending);
    }
    preview.redraw();
}

void hover_scrub_pointer_moved(HoverScrubTarget& preview, bool& dragging, HoverPreviewBounds bounds,
                               const kelv::MouseMoveEvent& event) {
    if (!dragging) return;
    if (event.pressed_button == kelv::MouseButton::left) {
        scrub_hover_preview(preview, bounds, event.position.x);
    } else {
        end_hover_scrub(preview, dragging);
    }
}

void hover_scrub_released(HoverScrubTarget& preview, bool& dragging) {
    if (dragging) end_hover_scrub(preview, dragging);
}

} // namespace vorna::ui
