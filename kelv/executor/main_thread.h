#pragma once
// The main-thread rule: entities, notifications, drawing and foreground tasks belong to the
// main thread. Debug and test builds check it where such state is touched and abort with a
// message naming what was touched, so a slip shows at the line that made it instead of as
// a rare race later. Release builds check nothing.

#include <string_view>

#include "kelv/platform/dispatcher.h"

namespace kelv {

namespace detail {
[[noreturn]] void main_thread_rule_broken(std::string_view what);
}  // namespace detail

// `what` completes "… off the main thread", e.g. "notifying an entity".
inline void check_main_thread([[maybe_unused]] PlatformDispatcher& dispatcher, [[maybe_unused]] std::string_view what) {
#ifndef NDEBUG
    if (!dispatcher.is_main_thread()) detail::main_thread_rule_broken(what);
#endif
}

}  // namespace kelv
