// The hand-off to a freshly installed version: it waits for the old process
// to be gone, and once its first window is drawn it proves the start by
// writing the install worker's token into the marker file, which stops the
// worker from rolling the install back.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::platform {

struct StartupConfirmation {
    std::filesystem::path marker; // <temporary folder>/vorna-update-.../restarted
    std::string token;            // 48 hexadecimal digits
    bool operator==(const StartupConfirmation&) const = default;
};

// Reads and removes VORNA_UPDATE_MARKER, VORNA_UPDATE_TOKEN and
// VORNA_UPDATE_WAIT_PID; waits (at most about 30 s) for the process the
// last one names; the record when both the marker and the token were set.
std::optional<StartupConfirmation> take_update_handoff();

// The process id of the wait variable: trimmed, an unsigned 32-bit number
// with an optional "+".
std::optional<std::uint32_t> parse_wait_pid(std::string_view text);

// Writes the token into a new marker file after checking the token's form
// and the marker's place; logs "update startup confirmed: true" or "false".
std::expected<void, std::string> confirm_update_startup(StartupConfirmation confirmation);

// The slot that keeps the record from the program's entry to the first
// drawn window; taking it empties it.
void keep_update_handoff(std::optional<StartupConfirmation> confirmation);
std::optional<StartupConfirmation> take_kept_update_handoff();

} // namespace vorna::platform
