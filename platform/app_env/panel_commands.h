// The global search panel is a program of its own ("vorna" beside this
// executable). This program starts it, asks it to open its settings and to
// quit, through the single-instance socket of the role "panel". Panels it
// started are kept in a process-wide table so that they can be reaped and, at
// a full quit, stopped; once a full quit has begun nothing new is started.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"

namespace vorna::platform {

struct PanelError {
    bool quit_in_progress = false;
    base::OsError error; // a catalog row, or the system's failure
    // The failure's Korean text, as logs write it.
    std::string message() const { return error.display_text(); }
    bool operator==(const PanelError&) const = default;
};

namespace panel_text {
inline constexpr std::string_view settings_command = "cmd:settings";
inline constexpr std::string_view quit_command = "cmd:quit";
} // namespace panel_text

inline constexpr std::uint8_t panel_child_kind = 0;

// Whether the instance of role "explorer" (true) or "panel" (false) holds its
// lock for this data folder.
bool is_instance_running(bool explorer);

enum class SpawnOutcome { started, already_running };

// Starts the program (standard streams on the null device) and watches it for
// 300 ms: a child still running is kept in the table; one that ended with
// status 0 is forgotten; any other end is an error.
std::expected<SpawnOutcome, PanelError> spawn_program_process(std::uint8_t kind, bool skip_if_running,
                                                              const std::filesystem::path& executable,
                                                              const std::vector<std::string>& arguments);

std::expected<void, PanelError> launch_panel_process();

// The separate panel program lies beside this program's executable: only
// then can its settings be opened.
bool panel_program_installed();

// Starts a hidden panel when none runs, then sends "cmd:settings" up to 20
// times, 150 ms apart. Once a full quit has begun it succeeds doing nothing.
std::expected<void, PanelError> open_panel_settings();

// Begins the full quit: sends "cmd:quit" until the panel takes it or the
// panels this program started have ended; after 2 seconds they are killed.
// True when the panel took the command or had to be killed.
bool send_panel_quit();

} // namespace vorna::platform
