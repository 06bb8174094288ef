// The clipboard and the primary selection. Other programs' selections are
// read through a pipe the owner writes into, within one deadline and a size
// cap; our own selection is offered with a marker type naming this process,
// so reading it back needs no pipe, and each paste into another program is
// written from the event loop without blocking it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "kelv/platform/clipboard.h"

struct wl_proxy;

namespace kelv::linux_platform {

// The types our own source offers for `item`: the text types for a text, the
// picture's own type for a picture; the marker last.
std::vector<std::string> own_offered_types(const kelv::ClipboardItem& item, const std::string& own_marker);
// What a paste of `type` gets from `item`; none for a type that was not offered.
std::optional<std::vector<std::uint8_t>> own_bytes_for_type(const kelv::ClipboardItem& item, std::string_view type);

// The image types read from a selection, in the order they are tried.
struct OfferedImageType {
    const char* mime;
    kelv::ImageFormat format;
};
std::span<const OfferedImageType> readable_image_types();

// An offer of another program (or of ours, seen from the compositor's side)
// and the types it announced so far: a wl_data_offer or a primary-selection offer.
struct WaylandOffer {
    wl_proxy* offer = nullptr;
    std::vector<std::string> types;
    std::uint32_t action = 0; // a drag's: the action the compositor chose last
};

// Takes the record of `offer` out of `list`, if it is there.
std::optional<WaylandOffer> take_offer(std::vector<WaylandOffer>& list, wl_proxy* offer);

// One kind of selection: the clipboard or the primary selection.
struct WaylandSelection {
    std::optional<kelv::ClipboardItem> own_contents;
    wl_proxy* own_source = nullptr; // until the compositor cancels it or the client ends
    std::optional<kelv::ClipboardItem> cached_read;
    std::optional<WaylandOffer> offer;
};

struct WaylandClipboard {
    std::string own_type = "pid/" + std::to_string(::getpid());
    WaylandSelection clipboard;
    WaylandSelection primary;
    // The compositor has named the clipboard's offer (or none) at least once:
    // it does so when a window of ours gains the keyboard and at each change.
    bool clipboard_announced = false;
    std::function<void()> clipboard_changed;
};

} // namespace kelv::linux_platform
