#include "core/fs/desktop_bridge.h"

#include <algorithm>

#include "core/text/bridge_share.h"

namespace vorna::core {

bool on_bridge_webdav_share(std::string_view path) {
    const auto folder = bridge_share_root(path);
    if (!folder) return false;
    const auto share = bridge_share_of(*folder);
    return share && (share->scheme == "dav" || share->scheme == "davs");
}

std::vector<std::string> bridge_share_folders(std::span<const std::string> paths) {
    std::vector<std::string> shares;
    for (const std::string& path : paths) {
        const auto share = bridge_share_root(path);
        if (share && std::ranges::find(shares, *share) == shares.end()) shares.emplace_back(*share);
    }
    return shares;
}

} // namespace vorna::core
