// The desktop's own description of installed programs: desktop-entry files
// in the applications folders of the XDG data folders, read into entries,
// listed as the applications a user can pick, and started.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"

namespace vorna::platform {

// The "[Desktop Entry]" group of one file; what it cannot use it skips.
struct DesktopEntry {
    std::optional<std::string> name;
    std::optional<std::string> localized_name; // the Name[tag] that best fits the locale
    std::optional<std::string> generic_name;
    std::optional<std::string> icon;
    std::optional<std::string> exec; // raw, not unescaped
    bool hidden = false;             // Hidden or NoDisplay is "true"
    bool is_application = false;     // the last Type is "Application"
    bool operator==(const DesktopEntry&) const = default;
};

// One application of the list.
struct AppEntry {
    std::string path;                      // of its desktop file
    std::string name;                      // localized name, else Name
    std::vector<std::string> search_names; // display name, Name, GenericName, short id; distinct
    std::optional<std::string> icon;
    bool system = false;                   // installed under /usr/
    bool operator==(const AppEntry&) const = default;
};

// Largest desktop file read; real ones are a few kilobytes, even with
// dozens of translations.
inline constexpr std::size_t desktop_file_limit = std::size_t{1} << 20;

DesktopEntry parse_desktop_entry(std::string_view content, std::string_view locale);

// XDG_DATA_HOME (or ~/.local/share), the XDG_DATA_DIRS folders, then the
// system-wide flatpak exports; in that order, duplicates kept. Relative
// entries are ignored, as the XDG rules ask: a folder named relative to
// wherever we happen to run is nobody's data folder.
std::vector<std::string> xdg_data_dirs();

// An Exec value split into arguments the way the desktop-entry rules quote
// them; field codes (an argument that is just "%" and one character) are
// dropped and "%%" elsewhere becomes "%". No file name is ever added.
std::vector<std::string> split_exec_line(std::string_view text);

// The first of the user's preferred locales (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG), or the empty text.
std::string preferred_locale();

// The visible applications, folder by folder in data-folder order and by
// file name inside each; the first folder holding a file name decides it.
std::vector<AppEntry> list_applications(std::string_view locale);

// Starts what the entry's desktop file says to run, with no files.
std::expected<void, base::OsError> launch_application(const AppEntry& entry);

// A desktop file's text: UTF-8 and at most desktop_file_limit bytes.
std::expected<std::string, base::OsError> read_desktop_file(const std::string& path);

} // namespace vorna::platform
