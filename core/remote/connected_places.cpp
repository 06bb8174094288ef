#include "core/remote/connected_places.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "core/path/path.h"

namespace vorna::core {

namespace {

std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t at = 0;
    while (at <= path.size()) {
        const auto end = std::min(path.find_first_of("/\\", at), path.size());
        if (end > at) components.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return components;
}

bool is_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_webdav_mount_name(std::string_view component) {
    return component.starts_with("dav:host=") || component.starts_with("davs:host=");
}

// The folders where the desktop's virtual file system mounts WebDAV servers:
// ~/.gvfs/dav:host=... and /run/user/<uid>/gvfs/dav:host=...
bool in_virtual_file_system_webdav(std::string_view path) {
    const auto parts = path_components(path);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!is_webdav_mount_name(parts[i + 1])) continue;
        if (parts[i] == ".gvfs") return true;
        if (parts[i] == "gvfs" && i >= 3 && parts[i - 3] == "run" && parts[i - 2] == "user" && is_digits(parts[i - 1]))
            return true;
    }
    return false;
}

bool counts_for(const ConnectedPlace& place, std::uint64_t generation) {
    return !place.device_known || !place.last_check_ok || place.last_device == place.device ||
           generation < place.stale_since;
}

} // namespace

void ConnectedPlaces::register_connected_place(std::string_view mount, std::string_view name,
                                               std::optional<std::uint64_t> device) {
    std::lock_guard lock(places_mutex_);
    std::erase_if(places_, [&](const ConnectedPlace& place) { return place.mount == mount && place.name == name; });
    places_.push_back({.device_known = device.has_value(),
                       .device = device.value_or(0),
                       .last_check_ok = device.has_value(),
                       .last_device = device.value_or(0),
                       .mount = std::string(mount),
                       .name = std::string(name),
                       .stale_since = 0,
                       .id = ++id_counter_});
}

void ConnectedPlaces::forget_connected_place(std::string_view mount) {
    std::lock_guard lock(places_mutex_);
    std::erase_if(places_, [&](const ConnectedPlace& place) {
        return path_key_within(place.mount, mount) && path_key_within(mount, place.mount);
    });
}

void ConnectedPlaces::refresh_connected_places() {
    std::vector<std::string> mounts;
    std::uint64_t newest = 0;
    {
        std::lock_guard lock(places_mutex_);
        for (const auto& place : places_) mounts.push_back(place.mount);
        newest = id_counter_.load();
    }
    std::ranges::sort(mounts);
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());

    // A folder of a dead server can take long to answer: no lock is held here.
    std::vector<std::optional<std::uint64_t>> devices;
    for (const auto& mount : mounts) {
        struct stat st{};
        devices.push_back(::stat(mount.c_str(), &st) == 0 ? std::optional<std::uint64_t>(st.st_dev) : std::nullopt);
    }

    std::lock_guard lock(places_mutex_);
    for (auto& place : places_) {
        if (place.id > newest) continue; // registered while the folders were read
        const auto found = std::ranges::lower_bound(mounts, place.mount);
        if (found == mounts.end() || *found != place.mount) continue;
        const auto& device = devices[static_cast<std::size_t>(found - mounts.begin())];
        place.last_check_ok = device.has_value();
        place.last_device = device.value_or(0);
        if (!place.device_known || !place.last_check_ok || place.last_device == place.device) {
            place.stale_since = 0;
        } else if (place.stale_since == 0) {
            place.stale_since = ++stale_counter_;
        }
    }
}

void ConnectedPlaces::register_remote_root(std::string_view folder) {
    std::lock_guard lock(roots_mutex_);
    if (std::ranges::find(roots_, folder) == roots_.end()) roots_.emplace_back(folder);
}

bool ConnectedPlaces::path_on_remote_place(std::uint64_t generation, const Location& location) const {
    const auto* folder = std::get_if<Location::Folder>(&location.place);
    if (!folder) return false;
    std::lock_guard places_lock(places_mutex_);
    std::lock_guard roots_lock(roots_mutex_);
    if (in_virtual_file_system_webdav(folder->path)) return true;
    for (const auto& root : roots_) {
        if (path_key_within(folder->path, root)) return true;
    }
    return std::ranges::any_of(places_, [&](const ConnectedPlace& place) {
        return path_key_within(folder->path, place.name) && counts_for(place, generation);
    });
}

std::vector<ConnectedPlace> ConnectedPlaces::places() const {
    std::lock_guard lock(places_mutex_);
    return places_;
}

ConnectedPlaces& connected_places() {
    static ConnectedPlaces places;
    return places;
}

} // namespace vorna::core
