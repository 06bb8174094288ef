// Small checks on names and typed texts, and readers of what the desktop's
// file tool (gio) prints. Pure functions: running gio and acting on the
// answers is the caller's part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/platform_style.h"

namespace vorna::core {

// An application bundle on mac (".app", folders and files alike), a file
// ending ".exe" or ".lnk" on windows, a file ending ".desktop" on linux. The
// extension follows the last dot that is neither first nor last, in any ASCII
// case.
bool is_application_file(PlatformStyle style, std::string_view name, bool is_folder);

// "/x", "C:/x", "C:\x" or "\\server...": an absolute path on a local disk.
// Empty texts, texts with a NUL byte and remote addresses (anything holding
// "://") are not.
bool is_absolute_local_path(std::string_view text);

// The path of the first "local path: " line of `gio info` output (indented
// or not); none when that line has nothing after the prefix or there is none.
std::optional<std::string> local_path_from_gio_info(std::string_view output);

// The question `gio mount` is asking.
enum class MountPromptKind : std::uint8_t { user = 0, domain = 1, password = 2, choice = 3 };

// Reads the last line printed so far: "User:", "Domain [WORKGROUP]: ",
// "Password:" or "Choice:" name their question; any other line (a prompt of
// unknown wording, or one still being printed) gives none, and so does output
// ending in a line feed (its last line is empty). Prompts printed
// after each other without a line end share a line and read as the first,
// so a caller passes only what came after its last answer.
std::optional<MountPromptKind> gio_mount_prompt_kind(std::string_view output);

} // namespace vorna::core
