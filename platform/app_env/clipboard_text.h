// Plain-text copying to the system clipboard. The platform layer has no
// display connection of its own, so the text is handed to the desktop's
// clipboard program: wl-copy on Wayland, xclip (or xsel when xclip is
// missing) on X11. The program keeps serving the selection after we return.
#pragma once

#include <cstdint>
#include <expected>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

// Puts text on the clipboard as plain UTF-8 text. The error says which
// program failed and how (not found, could not start, refused the text, a
// non-zero exit), or that there is no display at all; it is shown as it is.
std::expected<void, std::string> copy_text_to_clipboard(std::string_view text);

// The clipboard tools (wl-copy, wl-paste, xclip, xsel) are the desktop's
// programs and may hang or pour out without end; every run below has a
// deadline and a cap on what is read, so no paste can freeze on one.

// Whether the Wayland tool of this name is the one to use: WAYLAND_DISPLAY
// is set (even empty), and a folder of PATH holds a regular file of that
// name (links followed; execute permission is not checked).
bool clipboard_tool_available(std::string_view name);

// What to do with output beyond the cap: fail the run, or stop reading there
// and let the tool's own end decide (it may fail on its broken pipe).
enum class ClipboardOverflow : std::uint8_t { fail, cut };

struct ClipboardToolOutput {
    int wait_status = 0;
    std::string output; // at most the cap
};

enum class ClipboardToolEnd : std::uint8_t { start_failed, timed_out, output_too_large, stopped };
struct ClipboardToolFailure {
    ClipboardToolEnd end = ClipboardToolEnd::start_failed;
    base::OsError start_error; // for start_failed
};

// Runs the tool with no input and its error output dropped and collects its
// standard output. A tool still running at the deadline, or when a stop is
// asked for, is killed and reaped.
std::expected<ClipboardToolOutput, ClipboardToolFailure>
run_clipboard_tool(const std::vector<std::string>& argv, Deadline deadline, std::size_t output_cap,
                   ClipboardOverflow overflow, std::stop_token stop = {});

} // namespace vorna::platform
