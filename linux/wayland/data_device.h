// The seat's data device: the offers other programs announce (the clipboard
// selection is taken from them), files dragged onto our windows, and the
// primary-selection device beside it. A dropped uri list is read on a worker
// thread; every drag event moves a generation counter on, so a read that
// finishes after its drag left, dropped or entered again is thrown away.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelv/geometry/geometry.h"
#include "linux/wayland/clipboard.h"

struct wl_data_device;
struct wl_data_offer;
struct wl_data_source;
struct zwp_primary_selection_device_v1;

namespace kelv::linux_platform {

struct WaylandWindowState;

// Offers kept until they become the selection or a drag's; older ones are destroyed.
inline constexpr std::size_t announced_offer_limit = 2;

// What the compositor tells a drag-out source about its end.
enum class DragSourceEvent : std::uint8_t { action, cancelled, finished };

// A drag of our files out to another program (see drag.h).
struct WaylandDragOut {
    std::string transfer; // the uri list every `send` gets
    wl_data_source* source = nullptr;
    std::weak_ptr<WaylandWindowState> window;
    std::uint32_t action = 0; // the action the compositor chose last
};

struct WaylandDataDevice {
    wl_data_device* device = nullptr;
    zwp_primary_selection_device_v1* primary_device = nullptr;
    // Announced and not yet taken by a selection or a drag, oldest first.
    std::vector<WaylandOffer> offers;
    // Offers of drags whose uri list is being read.
    std::vector<WaylandOffer> reading;
    // The drag over one of our windows whose paths are known.
    std::optional<WaylandOffer> drag_offer;
    std::weak_ptr<WaylandWindowState> drag_window;
    kelv::Point drag_position;
    std::uint64_t drag_generation = 0;
    std::optional<WaylandDragOut> drag_out;
    // The primary device's newest offer, until its selection event takes it.
    std::optional<WaylandOffer> pending_primary;
};

} // namespace kelv::linux_platform
