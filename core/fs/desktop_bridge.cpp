#include "core/fs/desktop_bridge.h"

#include <algorithm>

#include "core/fs/mount_lines.h"
#include "core/text/bridge_share.h"

namespace vorna::core {

std::optional<std::string> bridge_share_folder(std::string_view table, std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    const auto mount = mount_at(table, path);
    if (!mount || mount->type != desktop_bridge_type) return std::nullopt;
    const auto matched = mount_prefix_match(path, mount->mount_point);
    if (!matched) return std::nullopt;
    std::string_view rest = path.substr(*matched);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    const std::string_view share = rest.substr(0, rest.find('/'));
    if (share.empty() || share == "." || share == "..") return std::nullopt;
    std::string folder = path.substr(0, *matched) == "/" ? std::string() : std::string(path.substr(0, *matched));
    folder += '/';
    folder += share;
    return folder;
}

std::optional<std::string> bridge_share_folder(std::string_view path) {
    const auto table = read_mount_table_text();
    if (!table) return std::nullopt;
    return bridge_share_folder(*table, path);
}

bool on_bridge_webdav_share(std::string_view path) {
    const auto folder = bridge_share_folder(path);
    if (!folder) return false;
    const auto share = parse_bridge_folder_name(folder->substr(folder->rfind('/') + 1));
    return share && (share->scheme == "dav" || share->scheme == "davs");
}

std::vector<std::string> bridge_share_folders(std::span<const std::string> paths) {
    std::vector<std::string> shares;
    const auto table = read_mount_table_text();
    if (!table) return shares;
    for (const std::string& path : paths) {
        auto share = bridge_share_folder(*table, path);
        if (share && std::ranges::find(shares, *share) == shares.end()) shares.push_back(std::move(*share));
    }
    return shares;
}

} // namespace vorna::core
