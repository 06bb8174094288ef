#include "linux/x11/selection_data.h"

#include <cstring>

#include <fmt/format.h>

#include "base/utf8.h"

namespace kelv::linux_platform {

std::string ClipboardError::text() const {
    switch (kind) {
    case Kind::NotAvailable:
        return "The clipboard contents were not available in the requested format or the clipboard is empty.";
    case Kind::Occupied: return "The native clipboard is not accessible due to being held by an other party.";
    case Kind::ConversionFailed:
        return "The image or the text that was about the be transferred to/from the clipboard could not be "
               "converted to the appropriate format.";
    case Kind::Other: break;
    }
    return fmt::format("Unknown error while interacting with the clipboard: {}", description);
}

std::vector<xcb_atom_t> parse_targets(std::span<const std::uint8_t> bytes) {
    std::vector<xcb_atom_t> targets(bytes.size() / 4);
    // An empty answer has no data pointer at all, which memcpy must not see.
    if (!targets.empty()) std::memcpy(targets.data(), bytes.data(), targets.size() * 4);
    return targets;
}

std::expected<kelv::ClipboardItem, ClipboardError> decode_selection_bytes(ReadFormat format,
                                                                          std::vector<std::uint8_t> bytes) {
    if (format <= ReadFormat::pnm) {
        const auto id = kelv::image_id(bytes);
        return kelv::ClipboardItem{{kelv::ClipboardImage{static_cast<kelv::ImageFormat>(format), std::move(bytes), id}}};
    }
    std::string text;
    if (format == ReadFormat::string) {
        // Latin-1: every byte is the code point of the same number.
        text.reserve(bytes.size());
        for (std::uint8_t byte : bytes) vorna::base::append_utf8(text, byte);
    } else {
        text.assign(bytes.begin(), bytes.end());
        if (!vorna::base::is_valid_utf8(text)) {
            return std::unexpected(ClipboardError{ClipboardError::Kind::ConversionFailed, {}});
        }
    }
    return kelv::ClipboardItem::text(std::move(text));
}

} // namespace kelv::linux_platform
