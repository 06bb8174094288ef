// How many device pixels a logical pixel is on this X server, and how often
// a shown window redraws.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_xrm.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kelv::linux_platform {

inline constexpr const char* scale_factor_variable = "KELV_X11_SCALE_FACTOR";

// What KELV_X11_SCALE_FACTOR asks for: nothing (unset or empty), RandR, a
// fixed factor, or a value that stops start-up with the given message.
struct ScaleOverride {
    enum class Kind { none, randr, fixed } kind = Kind::none;
    float factor = 1.0f;
};
std::expected<ScaleOverride, std::string> parse_scale_override(const char* value);

// DPI rounded to a multiple of 8, divided by 96; at least 1, and 1 above 20.
float scale_factor_from_size(std::uint32_t width_px, std::uint32_t height_px, std::uint32_t width_mm,
                             std::uint32_t height_mm);

// Xft.dpi / 96, when the resource holds a positive finite number.
std::optional<float> xft_dpi_scale_factor(xcb_xrm_database_t* database);

std::optional<float> randr_scale_factor(xcb_connection_t* connection, int screen_index);

// The override, then Xft.dpi, then RandR, then 1. Stops the program on a bad override.
float x11_scale_factor(xcb_connection_t* connection, xcb_xrm_database_t* database, int screen_index);

// The frame interval of a RandR mode; 16 ms when a field (or the rate) is zero.
std::chrono::microseconds refresh_interval_of_mode(std::uint32_t dot_clock, std::uint16_t htotal,
                                                   std::uint16_t vtotal);

// The interval of the first CRTC of the window's screen that shows a known
// mode; none when the screen resources cannot be read.
std::optional<std::chrono::nanoseconds> measure_refresh_interval(xcb_connection_t* connection, xcb_window_t window);

} // namespace kelv::linux_platform
