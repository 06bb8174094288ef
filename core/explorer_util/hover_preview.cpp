#include "core/explorer_util/hover_preview.h"

#include <algorithm>
#include <cmath>

namespace vorna::core {

HoverCommand HoverPreview::enter(std::string_view item, bool duration_known, double seconds) {
    if (active() && path == item) {
        left_while_held = false;
        return HoverCommand::nothing();
    }
    if (held) {
        queued = QueuedHover{std::string(item), duration_known, seconds};
        return HoverCommand::nothing();
    }
    const bool was_active = active();
    const bool known = duration_known && std::isfinite(seconds) && seconds > 0;
    state = known ? State::known_length : State::unknown_length;
    duration = known ? seconds : 0;
    path = std::string(item);
    position = 0;
    scrubbing = held = left_while_held = started = false;
    queued.reset();
    ++generation;
    return was_active ? HoverCommand::hide() : HoverCommand::nothing();
}

HoverCommand HoverPreview::forget_path(std::string_view item) {
    if (queued && queued->path == item) queued.reset();
    if (!active() || path != item) return HoverCommand::nothing();
    if (held) {
        left_while_held = true;
        return HoverCommand::nothing();
    }
    return end();
}

HoverCommand HoverPreview::end() {
    if (!active()) return HoverCommand::nothing();
    state = State::none;
    path.clear();
    duration = position = 0;
    scrubbing = held = left_while_held = started = false;
    queued.reset();
    ++generation;
    return HoverCommand::hide();
}

HoverCommand HoverPreview::on_delay_elapsed() {
    if (!active() || !scrubbing) {
        held = false;
        return HoverCommand::nothing();
    }
    if (left_while_held) {
        held = false; // a queued item survives: the caller moves on to it
        std::optional<QueuedHover> next = std::move(queued);
        HoverCommand hide = end();
        queued = std::move(next);
        return hide;
    }
    scrubbing = held = false;
    queued.reset(); // the pointer is back on this item
    ++generation;
    return HoverCommand{.kind = HoverCommand::Kind::show, .path = path, .seconds = position, .generation = generation};
}

HoverCommand HoverPreview::scrub_to_fraction(double fraction) {
    if (!active() || !knows_length()) return HoverCommand::nothing();
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    scrubbing = started = true;
    position = duration * clamped;
    ++generation;
    return HoverCommand{.kind = HoverCommand::Kind::still, .path = path, .seconds = position};
}

HoverCommand HoverPreview::scrub_by(double delta) {
    if (!active() || !knows_length()) return HoverCommand::nothing();
    return scrub_to_fraction((position + delta) / duration);
}

} // namespace vorna::core
