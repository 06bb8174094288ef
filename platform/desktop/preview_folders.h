// The private folders an archive member is extracted into to be shown by
// another program: made fresh for each preview (0700, unguessable name) in
// the user's runtime folder, or the cache folder without one, and removed
// without following links once the window is done with them.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/os_error.h"

namespace vorna::platform {

inline constexpr std::string_view preview_folder_prefix = "vorna-preview";

// "vorna-preview-{pid}-XXXXXX" under $XDG_RUNTIME_DIR, else the cache folder.
std::expected<std::filesystem::path, base::OsError> make_preview_folder();
// The folder and everything in it; a link inside is removed, not followed. Errors are ignored.
void remove_preview_folder(const std::filesystem::path& folder);
// A previewed file is data to show, never a program: its execute bits go.
void strip_execute_bits(const std::filesystem::path& file);

} // namespace vorna::platform
