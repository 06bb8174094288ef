// The desktop's own icons for applications and for kinds of files: a search
// over the XDG icon folders (a few themes and sizes, no theme inheritance)
// that hands back the file's bytes for the interface to draw.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_info.h"

namespace vorna::platform {

struct IconImage {
    std::string bytes; // the whole file
    bool is_svg = false; // else PNG
    bool operator==(const IconImage&) const = default;
};

// Largest icon file read; themes' biggest scalable drawings stay far below.
inline constexpr std::size_t icon_file_limit = std::size_t{8} << 20;

// An absolute name is a path; else the first candidate of ~/.icons and the
// data folders' icons, by theme, size, context, SVG before PNG; then the
// pixmaps folder.
std::optional<std::string> find_icon_file(std::string_view name);
// An .svg or .png file's bytes; none for other names or unreadable files.
std::optional<IconImage> read_icon_image(const std::string& path);

std::optional<IconImage> application_icon(const AppEntry& entry);
// A desktop file's own icon, else the generic icon of the item's kind.
std::optional<IconImage> file_icon(const FileInfo& item);

} // namespace vorna::platform
