#include "core/explorer_util/hover_seek.h"

#include <cmath>

namespace vorna::core {

std::optional<std::uint8_t> hover_seek(HoverSeek& state, std::string_view path, bool precise, double seconds) {
    const bool was_active = state.active();
    if (was_active && path == state.path) {
        state.stale = false;
        return std::nullopt;
    }
    if (was_active && state.busy) {
        // Only the latest request matters once the current frame is done.
        state.pending = HoverSeekRequest{std::string(path), precise, seconds};
        return std::nullopt;
    }
    state.pending.reset();
    state.mode = precise && std::isfinite(seconds) && seconds > 0 ? HoverSeek::ActivePrecise : HoverSeek::Active;
    state.seconds = seconds;
    state.path = std::string(path);
    state.frame_counter = 0;
    state.retry_counter = 0;
    state.busy = false;
    state.stale = false;
    ++state.generation;
    if (was_active) return hover_seek_restart;
    return std::nullopt;
}

} // namespace vorna::core
