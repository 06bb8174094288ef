// What the kernel's mount table says: the storage volumes with their sizes,
// the mounted network file systems, the mount points of removable volumes and
// whether a path may be ejected. The table is read afresh on every call.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "core/fs/desktop_bridge.h"
#include "core/scope/mount_table.h"

namespace vorna::platform {

inline constexpr std::string_view proc_mounts_path = "/proc/mounts";

// The table a window lists its volumes and shares from: /proc/mounts, or the
// file VORNA_DEV_MOUNT_TABLE names when it is set and not empty. A window under
// test would otherwise list the mounts other programs on the machine make and
// lift while it is being clicked, and its rows would move under the clicks.
std::string window_mount_table_path();

struct StorageVolume {
    std::string name; // see volume_name
    std::string path; // the decoded mount point
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0; // what an unprivileged user may still use
    bool operator==(const StorageVolume&) const = default;
};

struct NetworkMount {
    std::string name;
    std::string path;
    bool is_webdav = false; // the type is "davfs"
    bool operator==(const NetworkMount&) const = default;
};

// The table's lines, fields and escapes are read as the scope code reads
// them, with the one list of remote types.
using core::decode_mount_field;
using core::MountTableLines;

// The last component of a mount point; the whole mount point when there is
// none ("/") or it is "." or "..".
std::string volume_name(std::string_view mount_point);

// Consumes lines up to the next one of a remote type (core's
// is_remote_file_system) and gives its record; none at the end of the text.
std::optional<NetworkMount> next_network_mount(MountTableLines& lines);

// Consumes lines up to the next one whose decoded mount point starts with
// "/media/", "/mnt/" or "/run/media/", whatever its type, and gives it.
std::optional<std::string> next_removable_mount_point(MountTableLines& lines);

// The mount points of the kept storage types (ext4, btrfs, vfat, nfs, ...),
// decoded, in table order, each once (the first line wins).
std::vector<std::string> storage_mount_points(std::string_view table);

struct VolumeSize {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
};
// Reads a volume's size; none when it cannot. The default asks statvfs.
using VolumeSizeProbe = std::function<std::optional<VolumeSize>(const std::string& path)>;
std::optional<VolumeSize> statvfs_size(const std::string& path);

struct VolumeListing {
    std::string table_path{proc_mounts_path};
    VolumeSizeProbe probe = statvfs_size;
    // A share that no longer answers can hang its size query for good: all the
    // queries run beside the caller, and a volume not answered by then is left out.
    std::chrono::milliseconds size_limit{2000};
};

// The storage volumes with their sizes, in table order; volumes whose size
// cannot be read are left out. Fails only when the table cannot be read as
// UTF-8 text.
std::expected<std::vector<StorageVolume>, base::OsError> list_storage_volumes(const VolumeListing& listing = {});

using core::desktop_bridge_type;

// Where the desktop's FUSE bridge of this session is mounted: "gvfs" in
// $XDG_RUNTIME_DIR, else in /run/user/<uid>.
std::string session_bridge_folder();

// The shares shown by this session's FUSE bridge in table text: the folders
// of its mount point whose names are share addresses, by name. Bridges of
// other sessions are left out. Listing a bridge asks its daemon, never a
// server.
std::vector<NetworkMount> bridge_mounts_in(std::string_view table);

// The mounted network file systems of table text, then the bridges' shares.
std::vector<NetworkMount> network_mounts_with_bridge(std::string_view table);

// The mounted network file systems in table order (duplicates kept), then
// the bridges' shares; an unreadable table gives none.
std::vector<NetworkMount> list_network_mounts(std::string_view table_path = proc_mounts_path);

// The table's text; none when it cannot be read or is not UTF-8 text.
std::optional<std::string> read_mount_table(std::string_view table_path = proc_mounts_path);

// Below "/media/" or "/run/media/", where the desktop mounts removable volumes.
bool is_removable_media(std::string_view path);

// The mounted network file systems of table text, in table order.
std::vector<NetworkMount> network_mounts_in(std::string_view table);

// Whether a path may be ejected: never "/"; always below "/media/" and
// "/run/media/"; otherwise only the exact mount point of a network mount.
bool can_eject(std::string_view path, std::string_view table_path = proc_mounts_path);
// The same rule over network mounts already read, for callers that ask about
// many paths of one table.
bool can_eject(std::string_view path, std::span<const NetworkMount> network_mounts);

} // namespace vorna::platform
