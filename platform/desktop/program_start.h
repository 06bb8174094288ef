// Starting other programs: the desktop's opener, the programs of desktop
// files, a program chosen by the caller, a terminal. Argument lists only,
// never a shell, and every child is waited for by someone, so none stays
// behind as a defunct process.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/os_error.h"
#include "platform/desktop/watched_program.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

// Starts the program (looked up on PATH when it holds no "/") with our
// streams, environment and working folder, and forgets it: one process-wide
// thread, "vorna-reap", collects the exit of every child started this way.
// The error is the start's own (the program is missing, for example).
std::expected<void, base::OsError> launch_detached(std::string_view program, std::span<const std::string> arguments);

// Starts xdg-open on the target and waits up to 3 seconds so that a quick
// failure ("open command exited with exit status: 4") can be reported; an
// opener still running then (it waits for the program it opened) counts as
// success and is left to a waiter thread.
std::expected<void, base::OsError> open_with_xdg_open(std::string_view target);

// Starts xdg-open on the item and watches it (watched_program.h) without
// waiting for it: an opener that ends without opening the item reports why
// to `failed`, once, on the watching thread; one still running waits for
// the program it opened. The error is the start's own.
using OpenFailed = std::function<void(base::OsError)>;
std::expected<void, base::OsError> open_watched(std::string_view path, OpenFailed failed);
// What an opener's end says of the item: nothing when it opened it (or its
// end is unknown); that no program is set up for it when the opener found
// none to start or the one it found failed (statuses 3 and 4); else its
// status. Both with the opener's last line.
std::optional<base::OsError> opener_failure(std::string_view path, const ProgramEnd& end);

// Waits for a started child up to the limit (woken by its end). A
// non-zero end is "종료 코드 Some(3)" (None for a signal). At the limit the
// child is handed to a waiter thread (detach) or killed, which fails with
// "5초 안에 끝나지 않음".
std::expected<void, base::OsError> wait_child_timeout(ChildProcess child, std::chrono::nanoseconds limit,
                                                      bool detach_on_timeout);

// Starts the program with the target as its only argument and waits 300 ms
// for a quick failure; a program still running then counts as started.
std::expected<void, base::OsError> run_program_with_target(std::string_view program, std::string_view target);

// Starts the first terminal emulator that exists, in the folder.
std::expected<void, base::OsError> open_terminal(std::string_view folder);

// A wait status as the system usually words it: "exit status: 4",
// "signal: 9 (SIGKILL)".
std::string exit_status_text(int wait_status);

} // namespace vorna::platform
