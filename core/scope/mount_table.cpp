#include "core/scope/mount_table.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "core/scope/path_resolution.h"

namespace vorna::core {

namespace {

constexpr std::array<std::string_view, 12> remote_types = {
    "9p", "nfs", "afs", "nfs4", "cifs", "smb3", "ceph", "smbfs", "ncpfs", "davfs", "fuse.sshfs", "fuse.rclone",
};

} // namespace

bool is_remote_file_system(std::string_view type) { return std::ranges::find(remote_types, type) != remote_types.end(); }

std::optional<std::string> parse_mount_line(std::string_view& table) {
    MountTableLines lines(table);
    std::optional<std::string> found;
    while (const auto line = lines.next()) {
        const auto fields = mount_fields(*line);
        if (!fields || fields->type.empty() || !is_remote_file_system(fields->type)) continue;
        found = decode_mount_field(fields->mount_point);
        break;
    }
    table = lines.rest();
    return found;
}

std::vector<std::string> mount_points_of_table(std::string_view table) {
    std::vector<std::string> points;
    if (!base::is_valid_utf8(table)) return points;
    while (auto point = parse_mount_line(table)) points.push_back(std::move(*point));
    return points;
}

std::vector<std::string> read_mount_points(std::string_view table_path) {
    auto table = read_mount_table_text(table_path);
    if (!table) return {};
    return mount_points_of_table(*table);
}

std::vector<std::string> mount_for_path(std::string_view folder, std::optional<std::string_view> canonical_folder,
                                        std::span<const std::string> mount_points) {
    std::vector<std::string> found;
    for (const std::string& mount : mount_points) {
        const bool below = mount_prefix_match(mount, folder) ||
                           (canonical_folder && mount_prefix_match(mount, *canonical_folder));
        if (below && std::ranges::find(found, mount) == found.end()) found.push_back(mount);
    }
    return found;
}

std::vector<std::string> mount_of_real_path(std::string_view folder, std::span<const std::string> mount_points) {
    const std::optional<std::string> real = real_path_text(folder);
    return mount_for_path(folder, real ? std::optional<std::string_view>(*real) : std::nullopt, mount_points);
}

} // namespace vorna::core
