#include "core/text/utf8.h"

namespace vorna::core {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence that starts at `pos`, or the length of the
// invalid prefix (at least 1) to replace, returned negated.
long sequence_length(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80) {
        return 1;
    }
    long length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (long k = 1; k < length; ++k) {
        const std::size_t index = pos + static_cast<std::size_t>(k);
        if (index >= bytes.size() || at(index) < low || at(index) > high) {
            return -k;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const long length = sequence_length(bytes, pos);
        if (length > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(length)));
            pos += static_cast<std::size_t>(length);
        } else {
            out.append(replacement);
            pos += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

} // namespace vorna::core
