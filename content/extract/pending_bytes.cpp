#include "content/extract/pending_bytes.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <memory>

#include "base/utf8.h"

namespace vorna::content {

namespace {

constexpr unsigned first_lead = 0x81;
constexpr unsigned first_trail = 0x41;
constexpr unsigned row_length = 0xFE - first_trail + 1;
constexpr std::size_t pair_count = (0xFE - first_lead + 1) * row_length;

// Every two-byte pair decoded once through ICU's Unified Hangul Code table.
// Pairs it leaves unmapped, or maps into the private use area (the user
// defined rows), have no character in the web's EUC-KR index.
struct EucKrTable {
    std::array<char16_t, pair_count> code{};

    EucKrTable() {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("windows-949", &status);
        if (U_FAILURE(status)) return;
        for (unsigned lead = first_lead; lead <= 0xFE; ++lead) {
            for (unsigned trail = first_trail; trail <= 0xFE; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                UChar out[4];
                status = U_ZERO_ERROR;
                ucnv_reset(converter);
                const int length = ucnv_toUChars(converter, out, 4, pair, 2, &status);
                if (U_FAILURE(status) || length != 1) continue;
                const char16_t c = out[0];
                if (c < 0x80 || c == 0xFFFD || c == 0x1A || (c >= 0xE000 && c <= 0xF8FF)) continue;
                code[(lead - first_lead) * row_length + (trail - first_trail)] = c;
            }
        }
        ucnv_close(converter);
    }
};

const EucKrTable& euc_kr_table() {
    static const EucKrTable table;
    return table;
}

void append_utf16(std::string_view bytes, bool little_endian, std::string& out) {
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        auto unit_at = [&](std::size_t k) {
            const auto a = static_cast<unsigned char>(bytes[2 * k]);
            const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
            return static_cast<char32_t>(little_endian ? (a | (b << 8)) : ((a << 8) | b));
        };
        const char32_t unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit_at(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                base::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        base::append_utf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? U'\uFFFD' : unit);
    }
    if (bytes.size() % 2 != 0) base::append_utf8(out, U'\uFFFD');
}

} // namespace

void append_euc_kr(std::string_view bytes, std::string& out) {
    const auto& table = euc_kr_table();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            continue;
        }
        if (lead < first_lead || lead == 0xFF || i + 1 == bytes.size()) {
            base::append_utf8(out, U'\uFFFD');
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        char16_t c = 0;
        if (trail >= first_trail && trail <= 0xFE)
            c = table.code[(lead - first_lead) * row_length + (trail - first_trail)];
        if (c != 0) {
            base::append_utf8(out, c);
            ++i;
            continue;
        }
        base::append_utf8(out, U'\uFFFD');
        if (trail >= 0x80) ++i; // an ASCII trail byte is read again on its own
    }
}

void decode_pending_bytes(std::string& pending, std::string& out) {
    if (pending.empty()) return;
    const std::string_view bytes = pending;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        out += base::utf8_lossy(bytes.substr(3));
    } else if (bytes.starts_with("\xFF\xFE")) {
        append_utf16(bytes.substr(2), true, out);
    } else if (bytes.starts_with("\xFE\xFF")) {
        append_utf16(bytes.substr(2), false, out);
    } else {
        append_euc_kr(bytes, out);
    }
    pending.clear();
}

} // namespace vorna::content
