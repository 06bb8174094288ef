// Moving selection data between X clients: the clipboard's own atoms and
// error kinds, a private connection with a hidden window, the receiving of
// one conversion's bytes (with incremental transfer for large data, also for
// the data of a drop), one conversion of a selection, and the decoding of the
// bytes another program answered with.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/platform/clipboard.h"
#include "linux/x11/connection.h"
#include "linux/x11/selection_data.h"

namespace kelv::linux_platform {

inline constexpr std::string_view x11_clipboard_log_target = "kelv_linux::linux::x11::clipboard";

// How long one read may wait for other programs, all its steps together.
inline constexpr std::chrono::seconds clipboard_read_limit{4};
// How long an incremental transfer may pause between two chunks.
inline constexpr std::chrono::milliseconds incr_chunk_gap{10};
// The most a read takes from another program.
inline constexpr std::size_t clipboard_read_cap = std::size_t{64} << 20;

inline constexpr std::array<std::string_view, 25> clipboard_atom_names = {
    "CLIPBOARD", "PRIMARY", "SECONDARY", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "TARGETS", "ATOM", "INCR",
    "UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8", "STRING", "TEXT", "text/plain",
    "image/png", "image/jpeg", "image/webp", "image/gif", "image/svg+xml", "image/bmp", "image/tiff", "image/ico",
    "image/x-portable-anymap", "_VORNA_SELECTION_TRANSFER", "_VORNA_OFFERED_TARGETS"};

struct ClipboardAtoms {
    xcb_atom_t CLIPBOARD, PRIMARY, SECONDARY, CLIPBOARD_MANAGER, SAVE_TARGETS, TARGETS, ATOM, INCR, UTF8_STRING,
        TextPlainUtf8, TextPlainUTF8, STRING, TEXT, TextPlain, ImagePng, ImageJpeg, ImageWebp, ImageGif, ImageSvg,
        ImageBmp, ImageTiff, ImageIco, ImagePnm, transfer,
        offered; // where the owner's answer to TARGETS lands when the clipboard changed hands

    // Sends all the requests, then takes the replies in order.
    static std::expected<ClipboardAtoms, ClipboardError> intern(xcb_connection_t* connection);
    // CLIPBOARD, PRIMARY or SECONDARY by index 0, 1, 2.
    xcb_atom_t selection(std::size_t index) const;
    xcb_atom_t format_atom(ReadFormat format) const;
    std::optional<ReadFormat> read_format(xcb_atom_t atom) const;
};
static_assert(sizeof(ClipboardAtoms) == sizeof(xcb_atom_t) * clipboard_atom_names.size());

// A connection of the clipboard's own with an unmapped 1x1 window that
// hears of structure and property changes.
struct ClipboardConnection {
    XcbConnection connection;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_connection_t* get() const { return connection.get(); }
};
std::expected<ClipboardConnection, ClipboardError> open_clipboard_connection(const std::string& display);

// What a conversion brought: the bytes and the type the owner gave them.
struct SelectionData {
    std::vector<std::uint8_t> bytes;
    xcb_atom_t type = 0;
};

// The bytes of one conversion as they come in: whole in the property that
// the SelectionNotify names, or, when the owner gives that property the type
// INCR, in chunks that follow as new values of it up to an empty one. Each
// read deletes the property, which tells the owner to write the next chunk.
// No more than clipboard_read_cap bytes are taken.
class SelectionReceiver {
public:
    SelectionReceiver(xcb_atom_t incr, xcb_atom_t target) : incr_(incr), received_{{}, target} {}

    // Reads the answer: the data when it came whole, none when chunks follow.
    std::expected<std::optional<SelectionData>, ClipboardError> take_answer(xcb_connection_t* connection,
                                                                            xcb_window_t window, xcb_atom_t property);
    // Reads a new value of the property while chunks are awaited: the data
    // once the empty chunk ends it, none before.
    std::expected<std::optional<SelectionData>, ClipboardError> take_chunk(xcb_connection_t* connection,
                                                                           xcb_window_t window, xcb_atom_t property);
    bool awaits_chunks() const { return incremental_; }

private:
    xcb_atom_t incr_;
    bool incremental_ = false;
    SelectionData received_;
};

// Asks the owner of `selection` to convert it to `target` into the reader's
// window, and reads the answer whole or in INCR chunks. Fails NotAvailable
// when the owner refuses, when nothing comes by `deadline`, when a chunk is
// more than `chunk_gap` late, or past clipboard_read_cap bytes.
std::expected<SelectionData, ClipboardError>
convert_selection(const ClipboardConnection& reader, const ClipboardAtoms& atoms, xcb_atom_t selection,
                  xcb_atom_t target, std::chrono::steady_clock::time_point deadline,
                  std::chrono::milliseconds chunk_gap = incr_chunk_gap);

// The first accepted format, in order of preference, that `targets` lists.
std::optional<ReadFormat> pick_read_format(const ClipboardAtoms& atoms, std::span<const xcb_atom_t> targets);

// An atom's name for a log line; "FAILED-TO-GET-THE-ATOM-NAME" when it cannot be had.
std::string atom_name_for_log(xcb_connection_t* connection, xcb_atom_t atom);

} // namespace kelv::linux_platform
