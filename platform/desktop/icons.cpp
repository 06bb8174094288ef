#include "platform/desktop/icons.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "base/utf8.h"
#include "core/entry/file_kind.h"
#include "core/fs/bounded_read.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::platform {

namespace {

constexpr std::array icon_themes = {"hicolor", "Adwaita", "breeze", "Papirus", "Yaru"};
constexpr std::array icon_sizes = {"scalable", "256x256", "128x128", "96x96", "64x64", "48x48", "32x32"};
constexpr std::array icon_contexts = {"apps", "mimetypes", "places"};
constexpr std::array icon_extensions = {"svg", "png"};

bool icon_exists(const std::string& path) {
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0;
}

// The text after the last dot of a name, when that dot is not its first character.
std::optional<std::string_view> icon_name_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::optional<IconImage> read_found_icon(std::string_view name) {
    const auto path = find_icon_file(name);
    if (!path) return std::nullopt;
    return read_icon_image(*path);
}

} // namespace

std::optional<std::string> find_icon_file(std::string_view name) {
    if (name.starts_with('/')) {
        std::string path(name);
        if (icon_exists(path)) return path;
        return std::nullopt;
    }
    std::vector<std::string> bases;
    if (const char* home = std::getenv("HOME"); home && *home) bases.push_back(core::join_path(home, ".icons"));
    for (const auto& folder : xdg_data_dirs()) bases.push_back(core::join_path(folder, "icons"));
    for (const auto& base : bases) {
        for (const char* theme : icon_themes) {
            for (const char* size : icon_sizes) {
                for (const char* context : icon_contexts) {
                    const std::string folder = base + "/" + theme + "/" + size + "/" + context + "/";
                    for (const char* extension : icon_extensions) {
                        std::string candidate = folder + std::string(name) + "." + extension;
                        if (icon_exists(candidate)) return candidate;
                    }
                }
            }
        }
    }
    for (const char* extension : {".png", ".svg"}) {
        std::string candidate = "/usr/share/pixmaps/" + std::string(name) + extension;
        if (icon_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<IconImage> read_icon_image(const std::string& path) {
    const auto extension = icon_name_extension(core::path_file_name(path));
    if (!extension || (*extension != "svg" && *extension != "png")) return std::nullopt;
    auto bytes = core::read_regular_file(path, icon_file_limit, core::FinalLink::follow);
    if (!bytes) return std::nullopt;
    return IconImage{.bytes = std::move(*bytes), .is_svg = *extension == "svg"};
}

std::optional<IconImage> application_icon(const AppEntry& entry) {
    if (!entry.icon) return std::nullopt;
    return read_found_icon(*entry.icon);
}

std::optional<IconImage> file_icon(const FileInfo& item) {
    const std::string extension = core::ascii_lower(core::name_extension(item.name));
    if (extension == "desktop") {
        // A desktop file shows its own icon or none: a generic one would
        // pass a launcher off as a document.
        const auto text = read_desktop_file(item.path);
        if (!text) return std::nullopt;
        const auto entry = parse_desktop_entry(*text, "");
        if (!entry.icon) return std::nullopt;
        return read_found_icon(*entry.icon);
    }
    std::string_view generic = "text-x-generic";
    if (item.is_folder) {
        generic = "folder";
    } else if (extension == "pdf") {
        generic = "application-pdf";
    } else if (const auto category = core::media_category(extension)) {
        if (*category == "video") generic = "video-x-generic";
        if (*category == "image") generic = "image-x-generic";
        if (*category == "audio") generic = "audio-x-generic";
    }
    return read_found_icon(generic);
}

} // namespace vorna::platform
