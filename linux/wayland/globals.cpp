#include "linux/wayland/globals.h"

#include <algorithm>
#include <array>

#include <wayland-client.h>

#include "linux/wayland/protocols/blur-client.h"
#include "linux/wayland/protocols/cursor-shape-v1-client.h"
#include "linux/wayland/protocols/ext-background-effect-v1-client.h"
#include "linux/wayland/protocols/fractional-scale-v1-client.h"
#include "linux/wayland/protocols/pointer-gestures-unstable-v1-client.h"
#include "linux/wayland/protocols/primary-selection-unstable-v1-client.h"
#include "linux/wayland/protocols/text-input-unstable-v3-client.h"
#include "linux/wayland/protocols/viewporter-client.h"
#include "linux/wayland/protocols/wlr-layer-shell-unstable-v1-client.h"
#include "linux/wayland/protocols/xdg-activation-v1-client.h"
#include "linux/wayland/protocols/xdg-decoration-unstable-v1-client.h"
#include "linux/wayland/protocols/xdg-dialog-v1-client.h"
#include "linux/wayland/protocols/xdg-shell-client.h"
#include "linux/wayland/protocols/xdg-system-bell-v1-client.h"

namespace kelv::linux_platform {
namespace {

const std::array<GlobalSpec, 17> global_specs{{
    {&xdg_activation_v1_interface, 1, 1, {}},
    {&wl_compositor_interface, 3, 6, "Wayland compositor does not provide a compatible wl_compositor"},
    {&wp_cursor_shape_manager_v1_interface, 1, 1, {}},
    {&wl_data_device_manager_interface, 3, 3, {}},
    {&zwp_primary_selection_device_manager_v1_interface, 1, 1, {}},
    {&wl_shm_interface, 1, 1, "Wayland compositor does not provide wl_shm"},
    {&xdg_wm_base_interface, 1, 6, "Wayland compositor does not provide xdg_wm_base"},
    {&wp_viewporter_interface, 1, 1, {}},
    {&wp_fractional_scale_manager_v1_interface, 1, 1, {}},
    {&zxdg_decoration_manager_v1_interface, 1, 1, {}},
    {&zwlr_layer_shell_v1_interface, 1, 5, {}},
    {&org_kde_kwin_blur_manager_interface, 1, 1, {}},
    {&ext_background_effect_manager_v1_interface, 1, 1, {}},
    {&zwp_text_input_manager_v3_interface, 1, 1, {}},
    {&zwp_pointer_gestures_v1_interface, 1, 3, {}},
    {&xdg_wm_dialog_v1_interface, 1, 1, {}},
    {&xdg_system_bell_v1_interface, 1, 1, {}},
}};

const GlobalSpec seat_spec{&wl_seat_interface, 5, 9, {}};
const GlobalSpec output_spec{&wl_output_interface, 2, 4, {}};

} // namespace

std::span<const GlobalSpec> wayland_global_specs() { return global_specs; }
const GlobalSpec& seat_global_spec() { return seat_spec; }
const GlobalSpec& output_global_spec() { return output_spec; }

std::uint32_t bound_version(const GlobalSpec& spec, std::uint32_t advertised) {
    return std::min({advertised, spec.maximum, static_cast<std::uint32_t>(spec.interface->version)});
}

std::pair<GlobalLookup, const GlobalEntry*> find_global(std::span<const GlobalEntry> snapshot, const GlobalSpec& spec) {
    auto found = std::ranges::find(snapshot, std::string_view(spec.interface->name), &GlobalEntry::interface);
    if (found == snapshot.end()) {
        return {GlobalLookup::not_found, nullptr};
    }
    if (found->version < spec.minimum) {
        return {GlobalLookup::too_old, &*found};
    }
    return {GlobalLookup::found, &*found};
}

wl_proxy*& WaylandGlobals::slot(std::size_t index) {
    std::array<wl_proxy**, 17> slots{&activation,
                                     &compositor,
                                     &cursor_shape_manager,
                                     &data_device_manager,
                                     &primary_selection_manager,
                                     &shm,
                                     &wm_base,
                                     &viewporter,
                                     &fractional_scale_manager,
                                     &decoration_manager,
                                     &layer_shell,
                                     &kde_blur_manager,
                                     &background_effect_manager,
                                     &text_input_manager,
                                     &gestures,
                                     &dialog_manager,
                                     &system_bell};
    return *slots.at(index);
}

void WaylandGlobals::destroy_all() {
    for (std::size_t index = 0; index < global_specs.size(); ++index) {
        if (auto*& proxy = slot(index)) {
            wl_proxy_destroy(proxy);
            proxy = nullptr;
        }
    }
}

std::expected<WaylandGlobals, kelv::Error> bind_wayland_globals(wl_registry* registry,
                                                               std::span<const GlobalEntry> snapshot) {
    WaylandGlobals globals;
    for (std::size_t index = 0; index < global_specs.size(); ++index) {
        const GlobalSpec& spec = global_specs[index];
        auto [lookup, entry] = find_global(snapshot, spec);
        if (lookup != GlobalLookup::found) {
            if (spec.missing_error.empty()) {
                continue;
            }
            globals.destroy_all();
            return std::unexpected(kelv::Error{std::string(spec.missing_error),
                                               {lookup == GlobalLookup::not_found
                                                    ? "the requested global was not found in the registry"
                                                    : "the requested version of the global is not supported"}});
        }
        globals.slot(index) = static_cast<wl_proxy*>(
            wl_registry_bind(registry, entry->name, spec.interface, bound_version(spec, entry->version)));
    }
    return globals;
}

} // namespace kelv::linux_platform
