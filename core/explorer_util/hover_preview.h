// The hover record of the listing views: which video tile the pointer rests
// on, what its preview shows (playing, or stills while the scrub bar is
// dragged) and the generation that makes late results of older hovers fall
// away. Every step answers the one command the view then carries out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

struct HoverCommand {
    enum class Kind : std::uint8_t { nothing = 0, show = 1, still = 2, hide = 3 };
    Kind kind = Kind::nothing;
    std::string path;
    double seconds = 0;          // show: where playback starts; still: the picture's time
    std::uint64_t generation = 0; // show only

    static HoverCommand nothing() { return {}; }
    static HoverCommand hide() { return {.kind = Kind::hide}; }
    bool operator==(const HoverCommand&) const = default;
};

// An item the pointer reached while the scrub bar was held.
struct QueuedHover {
    std::string path;
    bool duration_known = false;
    double duration = 0;
    bool operator==(const QueuedHover&) const = default;
};

struct HoverPreview {
    enum class State : std::uint8_t { none = 0, unknown_length = 1, known_length = 2 };
    State state = State::none;
    double duration = 0; // seconds, with known_length
    std::string path;
    double position = 0; // seconds
    bool scrubbing = false;
    bool held = false;            // the scrub bar is pressed
    bool left_while_held = false; // the pointer left the tile meanwhile
    bool started = false;         // the preview plays or shows stills
    std::optional<QueuedHover> queued;
    std::uint64_t generation = 0;

    bool active() const { return state != State::none; }
    bool knows_length() const { return state == State::known_length; }

    // The pointer entered an item's tile.
    HoverCommand enter(std::string_view item, bool duration_known, double seconds);
    // The pointer left the item's tile (or the item is to be forgotten).
    HoverCommand forget_path(std::string_view item);
    // The scrub ends: play on from the scrubbed time, or hide when the pointer left.
    HoverCommand on_delay_elapsed();
    // Ends an active hover (its tile is no longer drawn).
    HoverCommand end();
    // A scrub to a fraction of the length (clamped; not a number counts as 0):
    // the still at that time. Nothing without a known length.
    HoverCommand scrub_to_fraction(double fraction);
    // A scrub by seconds from the position, clamped to the length.
    HoverCommand scrub_by(double delta);
};

} // namespace vorna::core
