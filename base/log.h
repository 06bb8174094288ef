// A tiny logger: one line per message on standard error (errors, warnings and
// information; debug and trace lines only reach an installed sink), tagged with
// a level and the module's target. Tests swap in a sink of their own to see
// what was logged.
#pragma once

#include <functional>
#include <string_view>

namespace vorna::base {

enum class LogLevel { error, warn, info, debug, trace };

void log(LogLevel level, std::string_view target, std::string_view message);

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

// Installs a sink (an empty one restores standard error) and returns the previous one.
LogSink set_log_sink(LogSink sink);

std::string_view log_level_name(LogLevel level);

} // namespace vorna::base
