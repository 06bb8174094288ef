#include "ui/sidebar/place_services.h"

#include <algorithm>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"

namespace vorna::ui {

namespace {

constexpr std::size_t max_table_size = 4 * 1024 * 1024;

bool is_removable_media(std::string_view path) { return path.starts_with("/media/") || path.starts_with("/run/media/"); }

} // namespace

SidebarVolumes PlaceServices::read_volumes() const {
    std::vector<std::string> paths{"/"};
    auto add = [&](std::string path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    };
    auto table = core::read_regular_file(options_.table_path, max_table_size, core::FinalLink::follow);
    if (table && base::is_valid_utf8(*table)) {
        platform::MountTableLines lines(*table);
        while (std::optional<std::string> point = platform::next_removable_mount_point(lines)) {
            if (is_removable_media(*point)) add(std::move(*point));
        }
        for (platform::NetworkMount& mount : platform::list_network_mounts(options_.table_path)) add(std::move(mount.path));
    }
    SidebarVolumes result{.volumes = core::drive_items(paths), .ejectable = {}};
    for (const std::string& path : paths) {
        if (can_eject(path)) result.ejectable.insert(path);
    }
    return result;
}

std::expected<void, std::string> PlaceServices::eject(std::string_view path) const {
    std::string_view trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
    if (trimmed.empty() || path.find("..") != std::string_view::npos || !can_eject(trimmed)) {
        return std::unexpected(std::string(platform::eject_refused_text));
    }
    return platform::eject_mount(path, options_.gio);
}

} // namespace vorna::ui
