#include "core/path/percent_encoding.h"

#include "base/utf8.h"

namespace vorna::core {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// The two characters after a "%": two hexadecimal digits, or "+" and one.
std::optional<char> escaped_byte(char first, char second) {
    const int low = hex_digit_value(second);
    if (low < 0) return std::nullopt;
    if (first == '+') return static_cast<char>(low);
    const int high = hex_digit_value(first);
    if (high < 0) return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

} // namespace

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

std::optional<std::string> percent_decode(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            out += segment[i];
            continue;
        }
        if (segment.size() - i < 3) return std::nullopt;
        const auto byte = escaped_byte(segment[i + 1], segment[i + 2]);
        if (!byte) return std::nullopt;
        out += *byte;
        i += 2;
    }
    if (!base::is_valid_utf8(out)) return std::nullopt;
    return out;
}

} // namespace vorna::core
