#include "base/log.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace vorna::base {
namespace {

std::mutex sink_mutex;

// Never destroyed: threads that outlive main (detached workers, a search or a
// lookup still running) go on logging after the destructors of statics ran.
LogSink& current_sink() {
    static LogSink& sink = *new LogSink;
    return sink;
}

} // namespace

std::string_view log_level_name(LogLevel level) {
    switch (level) {
    case LogLevel::error: return "ERROR";
    case LogLevel::warn: return "WARN";
    case LogLevel::info: return "INFO";
    case LogLevel::debug: return "DEBUG";
    case LogLevel::trace: return "TRACE";
    }
    return "?";
}

void log(LogLevel level, std::string_view target, std::string_view message) {
    std::lock_guard lock(sink_mutex);
    if (const auto& sink = current_sink()) {
        sink(level, target, message);
        return;
    }
    // Standard error is the user's console: the detail levels stay out of it.
    if (level == LogLevel::debug || level == LogLevel::trace) return;
    const auto name = log_level_name(level);
    std::fprintf(stderr, "[%.*s %.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(target.size()), target.data(), static_cast<int>(message.size()),
                 message.data());
}

LogSink set_log_sink(LogSink sink) {
    std::lock_guard lock(sink_mutex);
    return std::exchange(current_sink(), std::move(sink));
}

} // namespace vorna::base
