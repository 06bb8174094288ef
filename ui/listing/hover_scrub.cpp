#include "ui/listing/hover_scrub.h"

#include <optional>
#include <utility>

namespace vorna::ui {

namespace {

// Computed in single precision, as the bar's coordinates are.
double bar_fraction(HoverPreviewBounds bounds, float x) {
    return static_cast<double>((x - bounds.left) / bounds.width);
}

} // namespace

void hover_scrub_pressed(HoverScrubTarget& preview, bool& dragging, HoverPreviewBounds bounds, float x) {
    if (!(bounds.width > 0)) return;
    core::HoverPreview& hover = preview.hover();
    if (hover.active() && hover.knows_length()) {
        hover.held = true;
        preview.begin_hover_preview(hover.scrub_to_fraction(bar_fraction(bounds, x)));
    }
    dragging = hover.active() && hover.held;
    if (dragging) preview.start_hover_tick();
    preview.redraw();
}

void scrub_hover_preview(HoverScrubTarget& preview, HoverPreviewBounds bounds, float x) {
    if (!(bounds.width > 0)) return;
    core::HoverPreview& hover = preview.hover();
    if (hover.active() && hover.knows_length() && hover.held) {
        preview.begin_hover_preview(hover.scrub_to_fraction(bar_fraction(bounds, x)));
    } else {
        preview.begin_hover_preview(core::HoverCommand::nothing());
    }
    preview.redraw();
}

void end_hover_scrub(HoverScrubTarget& preview, bool& dragging) {
    dragging = false;
    core::HoverPreview& hover = preview.hover();
    preview.begin_hover_preview(hover.on_delay_elapsed());
    if (std::optional<core::QueuedHover> next = std::exchange(hover.queued, std::nullopt))
        preview.seek_hover_preview(*next);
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
