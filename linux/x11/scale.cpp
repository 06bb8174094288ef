#include "linux/x11/scale.h"

#include <xcb/randr.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "linux/log/log.h"
#include "linux/x11/connection.h"

namespace kelv::linux_platform {
namespace {

bool is_positive_normal(float value) { return std::isnormal(value) && value > 0.0f; }

std::string override_message(std::string_view what, std::string_view value) {
    return fmt::format("`{}` must be a {} or `randr`. Got `{}`", scale_factor_variable, what, value);
}

std::optional<float> parse_float(std::string_view text) {
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || std::isspace(static_cast<unsigned char>(copy.front()))) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::expected<ScaleOverride, std::string> parse_scale_override(const char* value) {
    if (value == nullptr || !vorna::base::is_valid_utf8(value) || *value == '\0') {
        return ScaleOverride{};
    }
    const std::string lower = vorna::base::ascii_lower(value);
    if (lower == "randr") {
        return ScaleOverride{ScaleOverride::Kind::randr, 1.0f};
    }
    auto parsed = parse_float(value);
    if (!parsed) {
        return std::unexpected(override_message("positive number", value));
    }
    if (!is_positive_normal(*parsed)) {
        return std::unexpected(override_message("positive normal number", value));
    }
    return ScaleOverride{ScaleOverride::Kind::fixed, *parsed};
}

float scale_factor_from_size(std::uint32_t width_px, std::uint32_t height_px, std::uint32_t width_mm,
                             std::uint32_t height_mm) {
    const double pixels = static_cast<double>(static_cast<std::uint32_t>(width_px * height_px));
    const double area = static_cast<double>(static_cast<std::uint64_t>(width_mm) * height_mm);
    const double dots_per_mm = std::sqrt(pixels / area);
    double scale = std::round(dots_per_mm * 3.175) / 12.0;
    scale = std::max(scale, 1.0);
    if (scale > 20.0) {
        scale = 1.0;
    }
    const auto narrow = static_cast<float>(scale);
    if (!std::isnormal(narrow)) {
        log(LogLevel::warn, x11_client_log_target, fmt::format("Calculated DPI factor {} is invalid, using 1.0", scale));
        return 1.0f;
    }
    return narrow;
}

std::optional<float> xft_dpi_scale_factor(xcb_xrm_database_t* database) {
    if (database == nullptr) {
        return std::nullopt;
    }
    char* raw = nullptr;
    if (xcb_xrm_resource_get_string(database, "Xft.dpi", "Xft.dpi", &raw) < 0 || raw == nullptr) {
        return std::nullopt;
    }
    std::string text(raw);
    std::free(raw);
    if (!vorna::base::is_valid_utf8(text)) {
        return std::nullopt;
    }
    auto dpi = parse_float(text);
    // Zero, negative or endless values would make every window unusable; RandR knows better.
    if (!dpi || !std::isfinite(*dpi) || *dpi <= 0.0f) {
        return std::nullopt;
    }
    return *dpi / 96.0f;
}

std::optional<float> randr_scale_factor(xcb_connection_t* connection, int screen_index) {
    const xcb_screen_t* screen = screen_at(connection, screen_index);
    if (screen == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t root = screen->root;
    const auto* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (extension == nullptr || !extension->present) {
        return std::nullopt;
    }
    auto version = x11_reply(connection, xcb_randr_query_version(connection, 1, 6), xcb_randr_query_version_reply, "");
    if (!version) {
        return std::nullopt;
    }
    const auto major = (*version)->major_version;
    const auto minor = (*version)->minor_version;
    if (major > 1 || (major == 1 && minor >= 5)) {
        auto monitors =
            x11_reply(connection, xcb_randr_get_monitors(connection, root, 1), xcb_randr_get_monitors_reply, "");
        if (!monitors) {
            return std::nullopt;
        }
        std::optional<float> first;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors->get()); it.rem > 0;
             xcb_randr_monitor_info_next(&it)) {
            const auto& monitor = *it.data;
            if (monitor.width_in_millimeters == 0 || monitor.height_in_millimeters == 0) {
                continue;
            }
            const float scale = scale_factor_from_size(monitor.width, monitor.height, monitor.width_in_millimeters,
                                                       monitor.height_in_millimeters);
            if (monitor.primary) {
                return scale;
            }
            if (!first) {
                first = scale;
            }
        }
        return first;
    }
    // Servers before 1.5 have no monitors: the primary output's CRTC, else any connected output.
    auto resources = x11_reply(connection, xcb_randr_get_screen_resources_current(connection, root),
                               xcb_randr_get_screen_resources_current_reply, "");
    if (!resources) {
        return std::nullopt;
    }
    const auto* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources->get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources->get());
    for (int i = 0; i < count; ++i) {
        auto crtc = x11_reply(connection, xcb_randr_get_crtc_info(connection, crtcs[i], XCB_CURRENT_TIME),
                              xcb_randr_get_crtc_info_reply, "");
        if (!crtc || (*crtc)->width == 0 || (*crtc)->height == 0) {
            continue;
        }
        const auto* outputs = xcb_randr_get_crtc_info_outputs(crtc->get());
        for (int o = 0; o < xcb_randr_get_crtc_info_outputs_length(crtc->get()); ++o) {
            auto output = x11_reply(connection, xcb_randr_get_output_info(connection, outputs[o], XCB_CURRENT_TIME),
                                    xcb_randr_get_output_info_reply, "");
            if (output && (*output)->connection == XCB_RANDR_CONNECTION_CONNECTED && (*output)->mm_width != 0 &&
                (*output)->mm_height != 0) {
                return scale_factor_from_size((*crtc)->width, (*crtc)->height, (*output)->mm_width,
                                              (*output)->mm_height);
            }
        }
    }
    return std::nullopt;
}

float x11_scale_factor(xcb_connection_t* connection, xcb_xrm_database_t* database, int screen_index) {
    const char* value = std::getenv(scale_factor_variable);
    auto override_value = parse_scale_override(value);
    if (!override_value) {
        stop_program(override_value.error());
    }
    switch (override_value->kind) {
    case ScaleOverride::Kind::randr:
        if (auto scale = randr_scale_factor(connection, screen_index)) {
            log(LogLevel::info, x11_client_log_target,
                fmt::format("Using RandR scale factor from {}=randr: {}", scale_factor_variable, *scale));
            return *scale;
        }
        log(LogLevel::warn, x11_client_log_target, "Failed to calculate RandR scale factor, falling back to default");
        return 1.0f;
    case ScaleOverride::Kind::fixed:
        log(LogLevel::info, x11_client_log_target,
            fmt::format("Using scale factor from {}: {}", scale_factor_variable, value));
        return override_value->factor;
    case ScaleOverride::Kind::none: break;
    }
    if (auto scale = xft_dpi_scale_factor(database)) {
        log(LogLevel::info, x11_client_log_target, fmt::format("Using scale factor from Xft.dpi: {}", *scale));
        return *scale;
    }
    if (auto scale = randr_scale_factor(connection, screen_index)) {
        log(LogLevel::info, x11_client_log_target, fmt::format("Using RandR scale factor: {}", *scale));
        return *scale;
    }
    log(LogLevel::info, x11_client_log_target, "Using default scale factor: 1.0");
    return 1.0f;
}

std::chrono::microseconds refresh_interval_of_mode(std::uint32_t dot_clock, std::uint16_t htotal,
                                                   std::uint16_t vtotal) {
    const std::uint64_t frame = static_cast<std::uint64_t>(htotal) * vtotal;
    if (dot_clock == 0 || frame == 0) {
        return std::chrono::milliseconds(16);
    }
    const std::uint64_t millihertz = static_cast<std::uint64_t>(dot_clock) * 1000 / frame;
    // A clock too slow for one frame per thousand seconds counts like a zero field.
    if (millihertz == 0) {
        return std::chrono::milliseconds(16);
    }
    return std::chrono::microseconds(1'000'000'000 / millihertz);
}

std::optional<std::chrono::nanoseconds> measure_refresh_interval(xcb_connection_t* connection, xcb_window_t window) {
    const auto* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (extension == nullptr || !extension->present) {
        log(LogLevel::error, x11_client_log_target, "Failed to get screen resources: RANDR is not available");
        return std::nullopt;
    }
    auto resources = x11_reply(connection, xcb_randr_get_screen_resources_current(connection, window),
                               xcb_randr_get_screen_resources_current_reply, "Failed to get screen resources");
    if (!resources) {
        log(LogLevel::error, x11_client_log_target, resources.error().chain());
        return std::nullopt;
    }
    const auto* modes = xcb_randr_get_screen_resources_current_modes(resources->get());
    const int mode_count = xcb_randr_get_screen_resources_current_modes_length(resources->get());
    const auto* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources->get());
    const int crtc_count = xcb_randr_get_screen_resources_current_crtcs_length(resources->get());
    for (int i = 0; i < crtc_count; ++i) {
        auto crtc = x11_reply(connection, xcb_randr_get_crtc_info(connection, crtcs[i], XCB_CURRENT_TIME),
                              xcb_randr_get_crtc_info_reply, "");
        if (!crtc) {
            continue;
        }
        for (int m = 0; m < mode_count; ++m) {
            if (modes[m].id == (*crtc)->mode) {
                const auto interval = refresh_interval_of_mode(modes[m].dot_clock, modes[m].htotal, modes[m].vtotal);
                log(LogLevel::info, x11_client_log_target, fmt::format("Refreshing every {}ms", interval.count() / 1000));
                return interval;
            }
        }
    }
    log(LogLevel::error, x11_client_log_target,
        "Failed to get screen mode info from xrandr, defaulting to 60hz refresh rate.");
    return std::chrono::nanoseconds(16'666'000);
}

} // namespace kelv::linux_platform
