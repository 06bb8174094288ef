#include "core/path/percent_encoding.h"

namespace vorna::core {

std::string percent_encode(std::string_view text, std::string_view kept_bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric =
            (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        if (alphanumeric || (byte < 0x80 && kept_bytes.find(c) != std::string_view::npos)) {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

std::string percent_encode_component(std::string_view text) {
    return percent_encode(text, "-._~");
}

} // namespace vorna::core
