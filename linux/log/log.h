// A tiny logger for the Linux platform layer: one line per message on
// standard error, tagged with a level and the module's target. Tests swap in
// a sink of their own to see what was logged.
#pragma once

#include <functional>
#include <string_view>

namespace kelv::linux_platform {

enum class LogLevel { error, warn, info, debug, trace };

inline constexpr std::string_view platform_log_target = "kelv_linux::linux::platform";
inline constexpr std::string_view dispatcher_log_target = "kelv_linux::linux::dispatcher";
inline constexpr std::string_view wayland_client_log_target = "kelv_linux::linux::wayland::client";
inline constexpr std::string_view x11_client_log_target = "kelv_linux::linux::x11::client";

void log(LogLevel level, std::string_view target, std::string_view message);

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

// Installs a sink (an empty one restores standard error) and returns the previous one.
LogSink set_log_sink(LogSink sink);

std::string_view log_level_name(LogLevel level);

// Reports a condition that leaves no usable platform, then ends the process.
[[noreturn]] void stop_program(std::string_view message);

} // namespace kelv::linux_platform
