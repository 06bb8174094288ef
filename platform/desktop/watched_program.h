// Programs an item is handed to and left to run, whose end is still heard
// of: the desktop's opener and mail composer may run until the user closes
// what they opened, so nothing waits for them, yet a quick failure reaches
// the window with the program's own words. One unnamed thread per program
// keeps the start of what it writes to standard error and waits for its
// end, however long it runs, then reports once. The programs it started may
// still write to that pipe: the thread reads on, dropping what they say,
// until the last of them closes it.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/os_error.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

// The part of a program's complaint that is kept.
inline constexpr std::size_t watched_error_output_limit = 4096;

struct ProgramEnd {
    std::optional<int> wait_status; // none: its end could not be confirmed
    // What it wrote to standard error before it ended, trimmed and made
    // UTF-8; what the programs it started write later is not waited for.
    std::string error_output;
};
using ProgramEnded = std::function<void(ProgramEnd)>;

// Takes over the started child, whose standard error is a pipe, and runs
// `ended` on the watching thread once it has ended, and lets go of it right
// after. Fails when that thread cannot be started; the child is then killed.
std::expected<void, base::OsError> watch_program(ChildProcess child, ProgramEnded ended);

// The last line of a complaint that says something: a tool's conclusion,
// after the complaints of every helper it tried.
std::string last_line(std::string_view text);

} // namespace vorna::platform
