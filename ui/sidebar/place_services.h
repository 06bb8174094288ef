// The places the sidebar reads from the system and acts on: the mounted
// volumes (the root, removable media and network file systems) with those
// that can be ejected, and the eject itself. Stateless, so any number of
// calls may run at once on background threads.
#pragma once

#include <chrono>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/explorer/standard_places.h"
#include "platform/mounts/gio_mount.h"
#include "platform/mounts/mount_table.h"

namespace vorna::ui {

struct SidebarVolumes {
    std::vector<core::SidebarItem> volumes; // kind "drive"; the root first
    std::set<std::string> ejectable;        // exact paths of `volumes`
    // The mounted network file systems, in table order: the Connect to
    // Server sheet lists them as connected servers.
    std::vector<platform::NetworkMount> network;
    bool operator==(const SidebarVolumes&) const = default;
};

// The root alone: what a window shows before the table has been read, so
// that the rows below it do not move when the read arrives.
SidebarVolumes root_volume();

class PlaceServices {
public:
    struct Options {
        std::string table_path = platform::window_mount_table_path();
        platform::GioLimits gio;
    };
    PlaceServices() = default;
    explicit PlaceServices(Options options) : options_(std::move(options)) {}

    bool airdrop_available() const { return false; }
    bool network_browsing_available() const { return false; }

    // "/", then the mount points under /media/ and /run/media/, then the
    // mounted network file systems, in table order and each once. An
    // unreadable table gives the root alone.
    SidebarVolumes read_volumes() const;
    bool can_eject(std::string_view path) const { return platform::can_eject(path, options_.table_path); }
    // The failure is the platform's text ("꺼낼 수 없는 위치입니다." for a
    // path that may not be ejected, else gio's own account).
    std::expected<void, base::OsError> eject(std::string_view path) const;

private:
    Options options_;
};

} // namespace vorna::ui
