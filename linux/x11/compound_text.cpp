#include "linux/x11/compound_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <cstdint>
#include <optional>

#include "base/utf8.h"

namespace kelv::linux_platform {

namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr unsigned char escape = 0x1B;
constexpr unsigned char control_sequence = 0x9B;

// The legacy decoders compound text can designate. Their results follow the
// web's Encoding Standard, which is what servers and other clients agree on.
enum class Legacy : std::uint8_t {
    windows_1252,
    iso_8859_2,
    iso_8859_3,
    iso_8859_4,
    iso_8859_5,
    iso_8859_6,
    iso_8859_7,
    iso_8859_8,
    windows_1254,
    windows_874,
    iso_8859_10,
    iso_8859_13,
    iso_8859_14,
    iso_8859_15,
    iso_8859_16,
    euc_jp,
    gbk,
    euc_kr,
    count,
};

constexpr std::array<const char*, static_cast<std::size_t>(Legacy::count)> icu_names = {
    "windows-1252", "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",
    "ISO-8859-7",   "ISO-8859-8",  "windows-1254", "windows-874", "ISO-8859-10", "ISO-8859-13",
    "ISO-8859-14",  "ISO-8859-15", "ISO-8859-16", "EUC-JP",      "gb18030",     "windows-949",
};

bool is_private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// The web's decoders leave these encodings' user-defined rows and vendor
// extensions in the private use area unmapped, where ICU's tables fill them.
bool private_use_is_unmapped(Legacy encoding) {
    return encoding == Legacy::windows_874 || encoding == Legacy::euc_jp || encoding == Legacy::euc_kr;
}

// One byte string through ICU, stopping at anything unmapped instead of
// taking the converter's substitution character (which is U+001A for some).
char32_t decode_with_icu(UConverter* converter, Legacy encoding, const char* bytes, int length) {
    if (converter == nullptr) return replacement;
    UErrorCode status = U_ZERO_ERROR;
    UChar out[4];
    ucnv_reset(converter);
    const int units = ucnv_toUChars(converter, out, 4, bytes, length, &status);
    if (U_FAILURE(status) || units != 1 || out[0] == 0xFFFD || out[0] == 0x1A) return replacement;
    if (is_private_use(out[0]) && private_use_is_unmapped(encoding)) return replacement;
    return out[0];
}

struct Converter {
    explicit Converter(Legacy encoding) {
        UErrorCode status = U_ZERO_ERROR;
        handle = ucnv_open(icu_names[static_cast<std::size_t>(encoding)], &status);
        if (U_FAILURE(status)) {
            handle = nullptr;
            return;
        }
        ucnv_setToUCallBack(handle, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    ~Converter() {
        if (handle != nullptr) ucnv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    UConverter* handle = nullptr;
};

// ICU ships no ISO-8859-16 table; these are the bytes 0xA0 to 0xFF that
// differ from Latin-1 in it.
char32_t iso_8859_16_high(unsigned char byte) {
    static constexpr std::pair<unsigned char, char16_t> changes[] = {
        {0xA1, 0x0104}, {0xA2, 0x0105}, {0xA3, 0x0141}, {0xA4, 0x20AC}, {0xA5, 0x201E}, {0xA6, 0x0160},
        {0xA8, 0x0161}, {0xAA, 0x0218}, {0xAC, 0x0179}, {0xAE, 0x017A}, {0xAF, 0x017B}, {0xB2, 0x010C},
        {0xB3, 0x0142}, {0xB4, 0x017D}, {0xB5, 0x201D}, {0xB8, 0x017E}, {0xB9, 0x010D}, {0xBA, 0x0219},
        {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}, {0xBF, 0x017C}, {0xC3, 0x0102}, {0xC5, 0x0106},
        {0xD0, 0x0110}, {0xD1, 0x0143}, {0xD5, 0x0150}, {0xD7, 0x015A}, {0xD8, 0x0170}, {0xDD, 0x0118},
        {0xDE, 0x021A}, {0xE3, 0x0103}, {0xE5, 0x0107}, {0xF0, 0x0111}, {0xF1, 0x0144}, {0xF5, 0x0151},
        {0xF7, 0x015B}, {0xF8, 0x0171}, {0xFD, 0x0119}, {0xFE, 0x021B},
    };
    for (const auto& [from, to] : changes) {
        if (from == byte) return to;
    }
    return byte;
}

// The upper half (0xA0 to 0xFF) of a 96-character set, decoded once.
struct HighHalf {
    std::array<char32_t, 96> code{};

    explicit HighHalf(Legacy encoding) {
        if (encoding == Legacy::iso_8859_16) {
            for (unsigned b = 0xA0; b <= 0xFF; ++b) code[b - 0xA0] = iso_8859_16_high(static_cast<unsigned char>(b));
            return;
        }
        const Converter converter(encoding);
        for (unsigned b = 0xA0; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            code[b - 0xA0] = decode_with_icu(converter.handle, encoding, &byte, 1);
        }
    }
};

// Every pair of a 94×94 set (both bytes 0xA1 to 0xFE), decoded once.
struct PairTable {
    static constexpr unsigned side = 94;
    std::array<char16_t, side * side> code{};

    explicit PairTable(Legacy encoding) {
        const Converter converter(encoding);
        for (unsigned lead = 0; lead < side; ++lead) {
            for (unsigned trail = 0; trail < side; ++trail) {
                const char pair[2] = {static_cast<char>(0xA1 + lead), static_cast<char>(0xA1 + trail)};
                const char32_t c = decode_with_icu(converter.handle, encoding, pair, 2);
                code[lead * side + trail] = c > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(c);
            }
        }
    }
};

template <typename Table, Legacy encoding> const Table& table_of() {
    static const Table table(encoding);
    return table;
}

const HighHalf& high_half(Legacy encoding) {
    switch (encoding) {
    case Legacy::iso_8859_2: return table_of<HighHalf, Legacy::iso_8859_2>();
    case Legacy::iso_8859_3: return table_of<HighHalf, Legacy::iso_8859_3>();
    case Legacy::iso_8859_4: return table_of<HighHalf, Legacy::iso_8859_4>();
    case Legacy::iso_8859_5: return table_of<HighHalf, Legacy::iso_8859_5>();
    case Legacy::iso_8859_6: return table_of<HighHalf, Legacy::iso_8859_6>();
    case Legacy::iso_8859_7: return table_of<HighHalf, Legacy::iso_8859_7>();
    case Legacy::iso_8859_8: return table_of<HighHalf, Legacy::iso_8859_8>();
    case Legacy::windows_1254: return table_of<HighHalf, Legacy::windows_1254>();
    case Legacy::windows_874: return table_of<HighHalf, Legacy::windows_874>();
    case Legacy::iso_8859_10: return table_of<HighHalf, Legacy::iso_8859_10>();
    case Legacy::iso_8859_13: return table_of<HighHalf, Legacy::iso_8859_13>();
    case Legacy::iso_8859_14: return table_of<HighHalf, Legacy::iso_8859_14>();
    case Legacy::iso_8859_15: return table_of<HighHalf, Legacy::iso_8859_15>();
    case Legacy::iso_8859_16: return table_of<HighHalf, Legacy::iso_8859_16>();
    default: return table_of<HighHalf, Legacy::windows_1252>();
    }
}

const PairTable& pair_table(Legacy encoding) {
    switch (encoding) {
    case Legacy::gbk: return table_of<PairTable, Legacy::gbk>();
    case Legacy::euc_kr: return table_of<PairTable, Legacy::euc_kr>();
    default: return table_of<PairTable, Legacy::euc_jp>();
    }
}

enum class SetKind : std::uint8_t { ascii, jis_roman, jis_katakana, single_byte, double_byte, unsupported };

// What is designated to G0 or G1. A double-byte set without an encoding
// is one whose final byte we do not know: its pairs decode to U+FFFD.
struct Charset {
    SetKind kind = SetKind::ascii;
    std::optional<Legacy> encoding;
};

Charset single_byte_final(unsigned char final_byte) {
    switch (final_byte) {
    case 'B': return {SetKind::ascii, {}};
    case 'J': return {SetKind::jis_roman, {}};
    case 'I': return {SetKind::jis_katakana, {}};
    default: return {SetKind::unsupported, {}};
    }
}

std::optional<Legacy> ninety_six_final(unsigned char final_byte) {
    switch (final_byte) {
    case 'A': return Legacy::windows_1252;
    case 'B': return Legacy::iso_8859_2;
    case 'C': return Legacy::iso_8859_3;
    case 'D': return Legacy::iso_8859_4;
    case 'F': return Legacy::iso_8859_7;
    case 'G': return Legacy::iso_8859_6;
    case 'H': return Legacy::iso_8859_8;
    case 'L': return Legacy::iso_8859_5;
    case 'M': return Legacy::windows_1254;
    case 'T': return Legacy::windows_874;
    case 'V': return Legacy::iso_8859_10;
    case 'Y': return Legacy::iso_8859_13;
    case '_': return Legacy::iso_8859_14;
    case 'b': return Legacy::iso_8859_15;
    case 'f': return Legacy::iso_8859_16;
    default: return std::nullopt;
    }
}

std::optional<Legacy> double_byte_final(unsigned char final_byte, bool korean_allowed) {
    switch (final_byte) {
    case 'A': return Legacy::gbk;
    case '@':
    case 'B': return Legacy::euc_jp;
    case 'C': return korean_allowed ? std::optional{Legacy::euc_kr} : std::nullopt;
    default: return std::nullopt;
    }
}

class Walker {
public:
    explicit Walker(std::string_view in) : in_(in) {}

    std::string run() {
        while (at_ < in_.size()) {
            const auto byte = static_cast<unsigned char>(in_[at_]);
            if (byte == '\t' || byte == '\n' || byte == ' ') {
                flush();
                out_.push_back(static_cast<char>(byte));
                ++at_;
            } else if (byte == escape) {
                flush();
                if (!escape_sequence()) break;
            } else if (byte == control_sequence) {
                flush();
                if (!skip_control_sequence()) break;
            } else if (byte >= 0x21 && byte <= 0x7E) {
                graphic(0, static_cast<unsigned char>(byte | 0x80));
                ++at_;
            } else if (byte >= 0xA0) {
                graphic(1, byte);
                ++at_;
            } else {
                flush();
                ++at_;
            }
        }
        flush();
        return std::move(out_);
    }

private:
    void append(char32_t c) { vorna::base::append_utf8(out_, c); }

    void flush() {
        if (pending_lead_) append(replacement);
        pending_lead_.reset();
    }

    std::size_t left() const { return in_.size() - at_; }

    // At an ESC. False when the input ends inside the sequence or a segment
    // that runs to the end: decoding is over.
    bool escape_sequence() {
        std::size_t end = at_ + 1;
        while (end < in_.size() && static_cast<unsigned char>(in_[end]) >= 0x20 &&
               static_cast<unsigned char>(in_[end]) <= 0x2F) {
            ++end;
        }
        if (end >= in_.size()) return false;
        const auto final_byte = static_cast<unsigned char>(in_[end]);
        if (final_byte < 0x30 || final_byte > 0x7E) {
            at_ = end; // the stray byte is decoded on its own
            return true;
        }
        const std::string_view intermediates = in_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        if (intermediates == "(" || intermediates == ")") {
            sets_[intermediates == "(" ? 0 : 1] = single_byte_final(final_byte);
        } else if (intermediates == "-") {
            const auto encoding = ninety_six_final(final_byte);
            sets_[1] = encoding ? Charset{SetKind::single_byte, encoding} : Charset{SetKind::unsupported, {}};
        } else if (intermediates == "$") {
            if (const auto encoding = double_byte_final(final_byte, false)) {
                sets_[0] = {SetKind::double_byte, encoding};
            }
        } else if (intermediates == "$(" || intermediates == "$)") {
            sets_[intermediates == "$(" ? 0 : 1] = {SetKind::double_byte, double_byte_final(final_byte, true)};
        } else if (intermediates == "%" && final_byte == 'G') {
            return utf8_segment();
        } else if (intermediates == "%/" && final_byte >= '0' && final_byte <= '4') {
            return extended_segment();
        }
        return true;
    }

    bool utf8_segment() {
        static constexpr std::string_view terminator = "\x1b%@";
        const std::size_t end = in_.find(terminator, at_);
        const std::string_view segment = in_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
        out_ += vorna::base::utf8_lossy(segment);
        if (end == std::string_view::npos) return false;
        at_ = end + terminator.size();
        return true;
    }

    // Segments in an encoding named inside the segment: we decode none of
    // them, so each stands as one U+FFFD. The two length bytes are untrusted.
    bool extended_segment() {
        if (left() < 2) return false;
        const auto high = static_cast<unsigned char>(in_[at_]) & 0x7Fu;
        const auto low = static_cast<unsigned char>(in_[at_ + 1]) & 0x7Fu;
        const std::size_t length = high * 128 + low;
        if (length != 0) append(replacement);
        at_ += 2;
        at_ += std::min(length, left());
        return true;
    }

    bool skip_control_sequence() {
        ++at_;
        while (at_ < in_.size() && static_cast<unsigned char>(in_[at_]) >= 0x20 &&
               static_cast<unsigned char>(in_[at_]) <= 0x3F) {
            ++at_;
        }
        if (at_ >= in_.size()) return false;
        const auto final_byte = static_cast<unsigned char>(in_[at_]);
        if (final_byte >= 0x40 && final_byte <= 0x7E) ++at_;
        return true;
    }

    // c has its high bit set; set is 0 for G0, 1 for G1.
    void graphic(int set, unsigned char c) {
        const Charset& charset = sets_[set];
        if (charset.kind == SetKind::double_byte) {
            if (!pending_lead_ || pending_lead_->set != set) {
                if (pending_lead_) append(replacement);
                pending_lead_ = PendingLead{c, set};
                return;
            }
            const unsigned char lead = pending_lead_->byte;
            pending_lead_.reset();
            append(decode_pair(charset.encoding, lead, c));
            return;
        }
        flush();
        const unsigned low = c & 0x7Fu;
        switch (charset.kind) {
        case SetKind::ascii: append(low >= 0x21 && low <= 0x7E ? low : replacement); break;
        case SetKind::jis_roman:
            if (low == 0x5C) append(0x00A5);
            else if (low == 0x7E) append(0x203E);
            else append(low >= 0x21 && low <= 0x7D ? low : replacement);
            break;
        case SetKind::jis_katakana: append(c >= 0xA1 && c <= 0xDF ? c + 0xFEC0 : replacement); break;
        case SetKind::single_byte: append(high_half(*charset.encoding).code[c - 0xA0]); break;
        default: append(replacement); break;
        }
    }

    static char32_t decode_pair(std::optional<Legacy> encoding, unsigned char lead, unsigned char trail) {
        if (!encoding || lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE) return replacement;
        const char16_t c = pair_table(*encoding).code[(lead - 0xA1) * PairTable::side + (trail - 0xA1)];
        return c;
    }

    struct PendingLead {
        unsigned char byte;
        int set;
    };

    std::string_view in_;
    std::size_t at_ = 0;
    std::string out_;
    std::array<Charset, 2> sets_{Charset{SetKind::ascii, {}}, Charset{SetKind::single_byte, Legacy::windows_1252}};
    std::optional<PendingLead> pending_lead_;
};

} // namespace

std::string ctext_to_utf8(std::string_view bytes) {
    if (bytes.find(static_cast<char>(escape)) == std::string_view::npos && vorna::base::is_valid_utf8(bytes)) {
        return std::string(bytes);
    }
    return Walker(bytes).run();
}

} // namespace kelv::linux_platform
