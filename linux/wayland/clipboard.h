// The clipboard through the seat's data device. Other programs' selections
// are read through a pipe the owner writes into, within one deadline and a
// size cap; our own selection is offered as text plus a marker type naming
// this process, so reading it back needs no pipe, and each paste into
// another program is written from the event loop without blocking it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/unique_fd.h"
#include "kelv/platform/clipboard.h"
#include "linux/x11/selection_transfer.h" // the read limits shared with X11

struct wl_data_offer;
struct wl_data_source;

namespace kelv::linux_platform {

// The bytes up to the writer's end, or why there are none: the deadline
// passed or the data outgrew the cap. The descriptor is closed on every path.
std::expected<std::vector<std::uint8_t>, std::string>
read_pipe_within(vorna::base::UniqueFd fd, std::chrono::steady_clock::time_point deadline, std::size_t cap);

// The types our own sources offer, the marker last.
std::vector<std::string> own_offered_types(const std::string& own_marker);

// The text and image types read from a selection, in the order they are tried.
struct OfferedImageType {
    const char* mime;
    kelv::ImageFormat format;
};
std::span<const OfferedImageType> readable_image_types();

struct WaylandOffer {
    wl_data_offer* offer = nullptr;
    std::vector<std::string> types;
};

struct WaylandClipboard {
    std::string own_type = "pid/" + std::to_string(::getpid());
    std::optional<kelv::ClipboardItem> own_contents;
    wl_data_source* own_source = nullptr; // until the compositor cancels it or the client ends
    std::optional<kelv::ClipboardItem> cached_read;
    std::optional<WaylandOffer> selection;
    std::map<wl_data_offer*, std::vector<std::string>> announced; // offers still telling their types
};

} // namespace kelv::linux_platform
