#include "platform/mounts/remote_mounts.h"

#include <algorithm>
#include <variant>

#include "core/remote/connected_places.h"

namespace vorna::platform {

void RemoteMounts::refresh() {
    std::vector<std::string> points = core::read_mount_points(table_path_);
    std::lock_guard lock(mutex_);
    points_ = std::move(points);
}

bool RemoteMounts::holds(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(
        points_, [&](const std::string& point) { return core::mount_prefix_match(path, point).has_value(); });
}

core::RemotePlaceCheck remote_place_check(std::shared_ptr<const RemoteMounts> mounts) {
    const std::uint64_t generation = core::connected_places().stale_generation();
    return [mounts = std::move(mounts), generation](const core::Location& location) {
        if (core::connected_places().path_on_remote_place(generation, location)) return true;
        const auto* folder = std::get_if<core::Location::Folder>(&location.place);
        return folder != nullptr && mounts->holds(folder->path);
    };
}

} // namespace vorna::platform
