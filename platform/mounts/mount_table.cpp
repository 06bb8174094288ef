#include "platform/mounts/mount_table.h"

#include <dirent.h>
#include <unistd.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "core/text/bridge_share.h"

namespace vorna::platform {

namespace {

constexpr std::array<std::string_view, 15> storage_types = {
    "xfs",  "zfs",  "nfs",   "ext2",  "ext3",  "ext4",  "f2fs",   "vfat",
    "ntfs", "nfs4", "cifs", "btrfs", "exfat", "ntfs3", "fuseblk",
};

template <std::size_t N> bool is_one_of(const std::array<std::string_view, N>& list, std::string_view type) {
    for (const auto item : list) {
        if (item == type) return true;
    }
    return false;
}

std::optional<std::string> read_table(std::string_view table_path, base::OsError* error = nullptr) {
    auto text = core::read_mount_table_text(table_path);
    if (!text) {
        if (error) *error = std::move(text.error());
        return std::nullopt;
    }
    return std::move(*text);
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return UINT64_MAX;
    return product;
}

// The answers of the size queries of one listing, shared with the threads
// that ask, so that a thread still stuck in its query when the listing gives
// up writes into something that still exists.
struct SizeAnswers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<VolumeSize>> sizes;
    std::size_t waiting = 0;
};

std::vector<std::optional<VolumeSize>> probe_sizes(const std::vector<std::string>& paths, const VolumeListing& listing) {
    auto answers = std::make_shared<SizeAnswers>();
    answers->sizes.resize(paths.size());
    const auto deadline = std::chrono::steady_clock::now() + listing.size_limit;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].find('\0') != std::string::npos) continue; // cannot be named to the system
        {
            std::lock_guard lock(answers->mutex);
            ++answers->waiting;
        }
        try {
            std::thread([answers, probe = listing.probe, path = paths[i], i] {
                auto size = probe(path);
                std::lock_guard lock(answers->mutex);
                answers->sizes[i] = size;
                --answers->waiting;
                answers->changed.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            std::lock_guard lock(answers->mutex);
            --answers->waiting; // no thread to spare: the volume is left out
        }
    }
    std::unique_lock lock(answers->mutex);
    answers->changed.wait_until(lock, deadline, [&] { return answers->waiting == 0; });
    return answers->sizes;
}

} // namespace

bool is_removable_media(std::string_view path) { return path.starts_with("/media/") || path.starts_with("/run/media/"); }

std::string volume_name(std::string_view mount_point) {
    std::string_view trimmed = mount_point;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    const auto slash = trimmed.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return std::string(mount_point);
    return base::utf8_lossy(last);
}

std::optional<NetworkMount> next_network_mount(MountTableLines& lines) {
    while (const auto line = lines.next()) {
        const auto fields = core::mount_fields(*line);
        if (!fields || fields->type.empty() || !core::is_remote_file_system(fields->type)) continue;
        std::string path = decode_mount_field(fields->mount_point);
        return NetworkMount{.name = volume_name(path), .path = std::move(path), .is_webdav = fields->type == "davfs"};
    }
    return std::nullopt;
}

std::optional<std::string> next_removable_mount_point(MountTableLines& lines) {
    while (const auto line = lines.next()) {
        const auto fields = core::mount_fields(*line);
        if (!fields) continue;
        std::string path = decode_mount_field(fields->mount_point);
        if (path.starts_with("/media/") || path.starts_with("/mnt/") || path.starts_with("/run/media/")) return path;
    }
    return std::nullopt;
}

std::vector<std::string> storage_mount_points(std::string_view table) {
    std::vector<std::string> points;
    MountTableLines lines(table);
    while (const auto line = lines.next()) {
        const auto fields = core::mount_fields(*line);
        if (!fields || fields->type.empty() || !is_one_of(storage_types, fields->type)) continue;
        std::string path = decode_mount_field(fields->mount_point);
        bool seen = false;
        for (const auto& point : points) seen = seen || point == path;
        if (!seen) points.push_back(std::move(path));
    }
    return points;
}

std::optional<VolumeSize> statvfs_size(const std::string& path) {
    struct statvfs st{};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    return VolumeSize{.total_bytes = saturating_product(st.f_frsize, st.f_blocks),
                      .available_bytes = saturating_product(st.f_frsize, st.f_bavail)};
}

std::expected<std::vector<StorageVolume>, base::OsError> list_storage_volumes(const VolumeListing& listing) {
    base::OsError error;
    const auto table = read_table(listing.table_path, &error);
    if (!table) return std::unexpected(std::move(error));
    const auto points = storage_mount_points(*table);
    const auto sizes = probe_sizes(points, listing);
    std::vector<StorageVolume> volumes;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!sizes[i]) continue;
        volumes.push_back({.name = volume_name(points[i]),
                           .path = points[i],
                           .total_bytes = sizes[i]->total_bytes,
                           .available_bytes = sizes[i]->available_bytes});
    }
    return volumes;
}

std::vector<NetworkMount> network_mounts_in(std::string_view table) {
    std::vector<NetworkMount> mounts;
    MountTableLines lines(table);
    while (auto mount = next_network_mount(lines)) mounts.push_back(std::move(*mount));
    return mounts;
}

std::string window_mount_table_path() {
    const char* chosen = std::getenv("VORNA_DEV_MOUNT_TABLE");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return std::string(proc_mounts_path);
}

std::string session_bridge_folder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        std::string folder(runtime);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder + "/gvfs";
    }
    return "/run/user/" + std::to_string(::getuid()) + "/gvfs";
}

std::vector<NetworkMount> bridge_mounts_in(std::string_view table) {
    std::vector<NetworkMount> mounts;
    const std::string own_bridge = session_bridge_folder();
    MountTableLines lines(table);
    while (const auto line = lines.next()) {
        const auto fields = core::mount_fields(*line);
        if (!fields || fields->type != desktop_bridge_type) continue;
        const std::string bridge = decode_mount_field(fields->mount_point);
        // Every session's bridge is in the one mount table; another session's
        // (another user's, or another login's) shares are not this one's.
        if (bridge != own_bridge) continue;
        DIR* dir = ::opendir(bridge.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
        std::ranges::sort(names);
        for (const std::string& name : names) {
            const auto share = core::parse_bridge_folder_name(name);
            if (!share || !base::is_valid_utf8(name)) continue;
            mounts.push_back(NetworkMount{.name = name,
                                          .path = bridge + "/" + name,
                                          .is_webdav = share->scheme == "dav" || share->scheme == "davs"});
        }
    }
    return mounts;
}

std::vector<NetworkMount> network_mounts_with_bridge(std::string_view table) {
    std::vector<NetworkMount> mounts = network_mounts_in(table);
    for (NetworkMount& mount : bridge_mounts_in(table)) mounts.push_back(std::move(mount));
    return mounts;
}

std::optional<std::string> read_mount_table(std::string_view table_path) { return read_table(table_path); }

std::vector<NetworkMount> list_network_mounts(std::string_view table_path) {
    const auto table = read_table(table_path);
    if (!table) return {};
    return network_mounts_with_bridge(*table);
}

bool can_eject(std::string_view path, std::string_view table_path) {
    // The table is read only when the path alone does not answer.
    if (path == "/" || is_removable_media(path)) return can_eject(path, std::span<const NetworkMount>());
    return can_eject(path, list_network_mounts(table_path));
}

bool can_eject(std::string_view path, std::span<const NetworkMount> network_mounts) {
    if (path == "/") return false;
    if (is_removable_media(path)) return true;
    return std::ranges::any_of(network_mounts, [&](const NetworkMount& mount) { return mount.path == path; });
}

} // namespace vorna::platform
