#include "ui/sidebar/place_services.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <algorithm>

namespace vorna::ui {

SidebarVolumes root_volume() {
    return {.volumes = core::drive_items(std::vector<std::string>{"/"}), .ejectable = {}, .network = {}};
}

SidebarVolumes PlaceServices::read_volumes() const {
    // One read of the table answers every question of this refresh.
    const std::optional<std::string> table = platform::read_mount_table(options_.table_path);
    if (!table) return root_volume();
    std::vector<std::string> paths{"/"};
    auto add = [&](std::string path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    };
    platform::MountTableLines lines(*table);
    while (std::optional<std::string> point = platform::next_removable_mount_point(lines)) {
        if (platform::is_removable_media(*point)) add(std::move(*point));
    }
    std::vector<platform::NetworkMount> network = platform::network_mounts_with_bridge(*table);
    for (const platform::NetworkMount& mount : network) add(mount.path);
    SidebarVolumes result{.volumes = core::drive_items(paths), .ejectable = {}, .network = {}};
    for (const std::string& path : paths) {
        if (platform::can_eject(path, network)) result.ejectable.insert(path);
    }
    result.network = std::move(network);
    return result;
}

std::expected<void, base::OsError> PlaceServices::eject(std::string_view path) const {
    std::string_view trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
    if (trimmed.empty() || path.find("..") != std::string_view::npos || !can_eject(trimmed)) {
        return std::unexpected(core::text_error(base::ErrorKind::InvalidInput, core::text::location_cannot_be_ejected));
    }
    return platform::eject_mount(path, options_.gio);
}

} // namespace vorna::ui
