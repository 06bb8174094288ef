#include "base/percent_encoding.h"

#include "base/hex_digits.h"
#include "base/utf8.h"

namespace vorna::base {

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

std::string percent_encode_component(std::string_view text) { return percent_encode(text, "-._~"); }

std::optional<std::string> percent_decode_bytes(std::string_view text, BrokenEscapes broken) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && text.size() - i >= 3 ? hex_digit_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit_value(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (text[i] != '%' || broken == BrokenEscapes::keep) {
            out += text[i];
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> percent_decode(std::string_view segment) {
    std::optional<std::string> out = percent_decode_bytes(segment);
    if (out && !is_valid_utf8(*out)) return std::nullopt;
    return out;
}

} // namespace vorna::base
