// Which folders lie on remote places, for every window of the process: the
// places this program mounted (with the names they are known by) and the
// mounts the platform marks as remote. A mounted place whose folder has since
// moved to another device (the server went away) goes stale; each window
// judges staleness by the state it started with.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/explorer/location.h"

namespace vorna::core {

struct ConnectedPlace {
    bool device_known = false; // the mount reported the device of the mount folder
    std::uint64_t device = 0;
    bool last_check_ok = false; // the latest check could read the folder
    std::uint64_t last_device = 0;
    std::string mount; // the local folder where the place is mounted
    std::string name;  // the mount folder itself, or a Windows-style name of the place
    std::uint64_t stale_since = 0; // 0 while not stale, else the stale counter's value then
    std::uint64_t id = 0;
    bool operator==(const ConnectedPlace&) const = default;
};

class ConnectedPlaces {
public:
    // Replaces an entry with the same mount and name.
    void register_connected_place(std::string_view mount, std::string_view name, std::optional<std::uint64_t> device);
    // Forgets every entry whose mount folder is this one (by path key).
    void forget_connected_place(std::string_view mount);
    // Reads each mount folder's device again (no lock held meanwhile) and
    // marks the places whose folder is now on another device as stale.
    void refresh_connected_places();
    void register_remote_root(std::string_view folder);

    // Whether a location lies on a remote place as a window created at stale
    // generation `generation` sees it: a WebDAV folder of the desktop's
    // virtual file system, a folder under a remote root, or under a connected
    // place that had not gone stale when the window was made.
    bool path_on_remote_place(std::uint64_t generation, const Location& location) const;

    // The stale counter now: what a new window records as its generation.
    std::uint64_t stale_generation() const { return stale_counter_.load(); }

    std::vector<ConnectedPlace> places() const;

private:
    // Lock order: places_mutex_ before roots_mutex_, wherever both are held.
    mutable std::mutex places_mutex_;
    std::vector<ConnectedPlace> places_;
    mutable std::mutex roots_mutex_;
    std::vector<std::string> roots_;
    std::atomic<std::uint64_t> id_counter_{0};
    std::atomic<std::uint64_t> stale_counter_{1};
};

// The lists every window of this process shares.
ConnectedPlaces& connected_places();

} // namespace vorna::core
