// The hover-scrub state of one listing: the user moves the pointer over a
// video's thumbnail and the preview seeks to the matching time. Requests
// that arrive while a frame is being produced wait in a single slot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

struct HoverSeekRequest {
    std::string path;
    bool precise = false;
    double seconds = 0;

    friend bool operator==(const HoverSeekRequest&, const HoverSeekRequest&) = default;
};

struct HoverSeek {
    enum Mode : std::uint8_t { Active = 0, ActivePrecise = 1, Idle = 2 };

    Mode mode = Idle;
    double seconds = 0;
    std::string path;
    // Progress of the current request, reset by every new one.
    std::uint64_t frame_counter = 0;
    std::uint32_t retry_counter = 0;
    bool busy = false;  // a frame is being produced
    bool stale = false; // cleared when the current path is requested again
    std::optional<HoverSeekRequest> pending;
    std::uint64_t generation = 0; // one more for every accepted request

    bool active() const { return mode != Idle; }

    friend bool operator==(const HoverSeek&, const HoverSeek&) = default;
};

// The follow-up of a request that replaced an active one: the preview
// restarts its frame production.
inline constexpr std::uint8_t hover_seek_restart = 3;

// Takes a hover request for `path` at `seconds`. Returns the follow-up code,
// or none when the preview has nothing more to do.
std::optional<std::uint8_t> hover_seek(HoverSeek& state, std::string_view path, bool precise, double seconds);

} // namespace vorna::core
