// The Linux platform's log targets over the one logger of base/, and the stop
// of a program that has no usable platform.
#pragma once

#include "base/log.h"

#include <string>
#include <string_view>

namespace kelv::linux_platform {

using vorna::base::log;
using vorna::base::log_level_name;
using vorna::base::LogLevel;
using vorna::base::LogSink;
using vorna::base::set_log_sink;

inline constexpr std::string_view platform_log_target = "kelv_linux::linux::platform";
inline constexpr std::string_view dispatcher_log_target = "kelv_linux::linux::dispatcher";
inline constexpr std::string_view wayland_client_log_target = "kelv_linux::linux::wayland::client";
inline constexpr std::string_view wayland_window_log_target = "kelv_linux::linux::wayland::window";
inline constexpr std::string_view x11_client_log_target = "kelv_linux::linux::x11::client";
inline constexpr std::string_view x11_window_log_target = "kelv_linux::linux::x11::window";
inline constexpr std::string_view system_notifications_log_target = "kelv_linux::linux::system_notifications";
inline constexpr std::string_view power_log_target = "kelv_linux::linux::power";

// A value as log lines quote it: in double quotes, with quotes and backslashes escaped.
std::string quote_escaped(std::string_view text);

// Reports a condition that leaves no usable platform, then ends the process.
[[noreturn]] void stop_program(std::string_view message);

} // namespace kelv::linux_platform
