// The protocol globals the client binds from the registry snapshot taken at
// start-up: one table of interfaces with the version range asked for each,
// the rule that picks and binds an entry, and the record of bound objects.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/platform/error.h"

struct wl_interface;
struct wl_proxy;
struct wl_registry;

namespace kelv::linux_platform {

// One global as the registry announced it.
struct GlobalEntry {
    std::uint32_t name = 0;
    std::string interface;
    std::uint32_t version = 0;
    friend bool operator==(const GlobalEntry&, const GlobalEntry&) = default;
};

// How one interface is bound: the range asked for and, for a required one,
// the error when it is missing or too old.
struct GlobalSpec {
    const wl_interface* interface = nullptr;
    std::uint32_t minimum = 1;
    std::uint32_t maximum = 1;
    std::string_view missing_error; // empty: optional
};

// Every global bound by `bind_wayland_globals`, in binding order.
std::span<const GlobalSpec> wayland_global_specs();
// The seat and output ranges; start-up and the registry handler bind them.
const GlobalSpec& seat_global_spec();
const GlobalSpec& output_global_spec();

// The version sent for a global advertised at `advertised`: never above the
// range's maximum nor above what the installed protocol code knows.
std::uint32_t bound_version(const GlobalSpec& spec, std::uint32_t advertised);

enum class GlobalLookup { found, not_found, too_old };
// The first advertised global with the wanted interface name decides, even
// when its version is too old.
std::pair<GlobalLookup, const GlobalEntry*> find_global(std::span<const GlobalEntry> snapshot, const GlobalSpec& spec);

// The bound objects, all attached to the client's main queue; an optional
// one is null when the compositor lacks it or offers it too old. The record
// owns them; `destroy_all` ends them before the connection closes.
struct WaylandGlobals {
    wl_proxy* activation = nullptr;
    wl_proxy* compositor = nullptr;
    wl_proxy* cursor_shape_manager = nullptr;
    wl_proxy* data_device_manager = nullptr;
    wl_proxy* primary_selection_manager = nullptr;
    wl_proxy* shm = nullptr;
    wl_proxy* wm_base = nullptr;
    wl_proxy* viewporter = nullptr;
    wl_proxy* fractional_scale_manager = nullptr;
    wl_proxy* decoration_manager = nullptr;
    wl_proxy* layer_shell = nullptr;
    wl_proxy* kde_blur_manager = nullptr;
    wl_proxy* background_effect_manager = nullptr;
    wl_proxy* text_input_manager = nullptr;
    wl_proxy* gestures = nullptr;
    wl_proxy* dialog_manager = nullptr;
    wl_proxy* system_bell = nullptr;

    // The field for the global at `index` of `wayland_global_specs()`.
    wl_proxy*& slot(std::size_t index);
    void destroy_all();
};

// Binds the table's globals in order; the first required one that is missing
// or too old ends it (the objects bound so far are destroyed).
std::expected<WaylandGlobals, kelv::Error> bind_wayland_globals(wl_registry* registry,
                                                               std::span<const GlobalEntry> snapshot);

} // namespace kelv::linux_platform
