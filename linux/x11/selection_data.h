// The bytes another X client answers a clipboard read with, turned into a
// clipboard item: the accepted formats, the TARGETS list, the error kinds.
// Nothing here talks to a server.
#pragma once

#include <xcb/xproto.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kelv/platform/clipboard.h"
#include "kelv/platform/error.h"

namespace kelv::linux_platform {

struct ClipboardError {
    enum class Kind : std::uint8_t { NotAvailable, Occupied, ConversionFailed, Other };
    Kind kind = Kind::Other;
    std::string description; // for Other

    static ClipboardError other(std::string description) { return {Kind::Other, std::move(description)}; }
    static ClipboardError from(const kelv::Error& error) { return other(error.chain()); }
    std::string text() const;
    friend bool operator==(const ClipboardError&, const ClipboardError&) = default;
};

// The formats a read accepts, in order of preference: nine pictures (their
// position is the picture's ImageFormat), then six kinds of text.
enum class ReadFormat : std::uint8_t {
    png, jpeg, webp, gif, svg, bmp, tiff, ico, pnm,
    utf8_string, text_plain_utf8, text_plain_UTF8, string, text, text_plain
};
inline constexpr std::size_t read_format_count = 15;

// The atoms of a TARGETS answer (32-bit values; a trailing partial value is dropped).
std::vector<xcb_atom_t> parse_targets(std::span<const std::uint8_t> bytes);
// The clipboard item of bytes in an accepted format: a picture with its id,
// STRING read as Latin-1, any other text only when it is valid UTF-8.
std::expected<kelv::ClipboardItem, ClipboardError> decode_selection_bytes(ReadFormat format,
                                                                          std::vector<std::uint8_t> bytes);

} // namespace kelv::linux_platform
