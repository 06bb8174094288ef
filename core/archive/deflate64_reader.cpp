#include "core/archive/deflate64_reader.h"
#include "core/text/text_ids.h"

namespace vorna::core {

namespace {

using Huffman = Deflate64Reader::Huffman;

constexpr std::array<std::uint16_t, 29> length_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::array<std::uint32_t, 32> distance_base = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,    49,    65,    97,    129,   193,
    257,  385,  513,  769,  1025, 1537,  2049,  3073,  4097,  6145,  8193,  12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> distance_extra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<std::uint8_t, 19> length_order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

FsError broken(TextId text) { return text_error(ErrorKind::InvalidData, text); }

// An over-subscribed set of lengths is refused; an incomplete one is kept
// (a code that was never assigned fails when it is met).
bool build(Huffman& code, std::span<const std::uint8_t> lengths) {
    code.count.fill(0);
    for (auto length : lengths) ++code.count[length];
    int left = 1;
    for (unsigned len = 1; len < 16; ++len) {
        left = left * 2 - code.count[len];
        if (left < 0) return false;
    }
    std::array<std::uint16_t, 16> offsets{};
    for (unsigned len = 1; len < 15; ++len) offsets[len + 1] = static_cast<std::uint16_t>(offsets[len] + code.count[len]);
    code.symbol.assign(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0) code.symbol[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    return true;
}

} // namespace

FsResult<std::uint32_t> Deflate64Reader::bits(unsigned n) {
    while (bit_count_ < n) {
        if (auto filled = input_.refill(); !filled) return std::unexpected(filled.error());
        if (input_.exhausted()) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
        bit_buffer_ |= std::uint64_t{*input_.next()} << bit_count_;
        input_.consumed(1);
        bit_count_ += 8;
    }
    const auto value = static_cast<std::uint32_t>(bit_buffer_ & ((std::uint64_t{1} << n) - 1));
    bit_buffer_ >>= n;
    bit_count_ -= n;
    return value;
}

FsResult<std::uint32_t> Deflate64Reader::decode(const Huffman& code) {
    int value = 0;
    int first = 0;
    int index = 0;
    for (unsigned len = 1; len < 16; ++len) {
        auto bit = bits(1);
        if (!bit) return bit;
        value |= static_cast<int>(*bit);
        const int count = code.count[len];
        if (value - count < first) return code.symbol[static_cast<std::size_t>(index + (value - first))];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return fs_fail(broken(text::deflate64_code_invalid));
}

FsResult<void> Deflate64Reader::read_dynamic_codes() {
    auto header = bits(14);
    if (!header) return std::unexpected(header.error());
    const unsigned literal_count = (*header & 0x1F) + 257;
    const unsigned distance_count = ((*header >> 5) & 0x1F) + 1;
    const unsigned length_count = (*header >> 10) + 4;
    if (literal_count > 286) return fs_fail(broken(text::deflate64_block_invalid));
    std::array<std::uint8_t, 19> length_lengths{};
    for (unsigned i = 0; i < length_count; ++i) {
        auto length = bits(3);
        if (!length) return std::unexpected(length.error());
        length_lengths[length_order[i]] = static_cast<std::uint8_t>(*length);
    }
    Huffman length_code;
    if (!build(length_code, length_lengths)) return fs_fail(broken(text::deflate64_block_invalid));
    std::array<std::uint8_t, 286 + 32> lengths{};
    for (unsigned at = 0; at < literal_count + distance_count;) {
        auto symbol = decode(length_code);
        if (!symbol) return std::unexpected(symbol.error());
        if (*symbol < 16) {
            lengths[at++] = static_cast<std::uint8_t>(*symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        unsigned times = 0;
        if (*symbol == 16) {
            if (at == 0) return fs_fail(broken(text::deflate64_block_invalid));
            repeated = lengths[at - 1];
            auto extra = bits(2);
            if (!extra) return std::unexpected(extra.error());
            times = 3 + *extra;
        } else if (*symbol == 17) {
            auto extra = bits(3);
            if (!extra) return std::unexpected(extra.error());
            times = 3 + *extra;
        } else {
            auto extra = bits(7);
            if (!extra) return std::unexpected(extra.error());
            times = 11 + *extra;
        }
        if (at + times > literal_count + distance_count) return fs_fail(broken(text::deflate64_block_invalid));
        while (times-- > 0) lengths[at++] = repeated;
    }
    if (lengths[256] == 0) return fs_fail(broken(text::deflate64_block_invalid));
    if (!build(literals_, std::span(lengths).first(literal_count)) ||
        !build(distances_, std::span(lengths).subspan(literal_count, distance_count)))
        return fs_fail(broken(text::deflate64_block_invalid));
    return {};
}

FsResult<void> Deflate64Reader::start_block() {
    auto header = bits(3);
    if (!header) return std::unexpected(header.error());
    last_block_ = (*header & 1) != 0;
    switch (*header >> 1) {
    case 0: {
        // Stored: skip to the byte boundary, then the length and its complement.
        bit_buffer_ >>= bit_count_ % 8;
        bit_count_ -= bit_count_ % 8;
        auto length = bits(16);
        if (!length) return std::unexpected(length.error());
        auto complement = bits(16);
        if (!complement) return std::unexpected(complement.error());
        if ((*length ^ 0xFFFF) != *complement) return fs_fail(broken(text::deflate64_block_invalid));
        stored_left_ = *length;
        state_ = State::Stored;
        return {};
    }
    case 1: {
        std::array<std::uint8_t, 288> fixed{};
        for (unsigned i = 0; i < 288; ++i) fixed[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        std::array<std::uint8_t, 32> fixed_distances{};
        fixed_distances.fill(5);
        build(literals_, fixed);
        build(distances_, fixed_distances);
        state_ = State::Codes;
        return {};
    }
    case 2:
        if (auto codes = read_dynamic_codes(); !codes) return codes;
        state_ = State::Codes;
        return {};
    default: return fs_fail(broken(text::deflate64_block_invalid));
    }
}

void Deflate64Reader::put(std::uint8_t byte, std::span<std::uint8_t> into, std::size_t& produced) {
    window_[written_ & 0xFFFF] = byte;
    ++written_;
    into[produced++] = byte;
}

FsResult<std::size_t> Deflate64Reader::read(std::span<std::uint8_t> into) {
    std::size_t produced = 0;
    while (produced < into.size()) {
        if (copy_left_ > 0) {
            put(window_[(written_ - copy_distance_) & 0xFFFF], into, produced);
            --copy_left_;
            continue;
        }
        switch (state_) {
        case State::Done: return produced;
        case State::Header:
            if (auto started = start_block(); !started) return std::unexpected(started.error());
            break;
        case State::Stored:
            if (stored_left_ == 0) {
                state_ = last_block_ ? State::Done : State::Header;
                break;
            }
            {
                auto byte = bits(8);
                if (!byte) return std::unexpected(byte.error());
                put(static_cast<std::uint8_t>(*byte), into, produced);
                --stored_left_;
            }
            break;
        case State::Codes: {
            auto symbol = decode(literals_);
            if (!symbol) return std::unexpected(symbol.error());
            if (*symbol < 256) {
                put(static_cast<std::uint8_t>(*symbol), into, produced);
                break;
            }
            if (*symbol == 256) {
                state_ = last_block_ ? State::Done : State::Header;
                break;
            }
            const unsigned length_symbol = *symbol - 257;
            if (length_symbol >= length_base.size()) return fs_fail(broken(text::deflate64_code_invalid));
            auto length_bits = bits(length_extra[length_symbol]);
            if (!length_bits) return std::unexpected(length_bits.error());
            auto distance_symbol = decode(distances_);
            if (!distance_symbol) return std::unexpected(distance_symbol.error());
            if (*distance_symbol >= distance_base.size()) return fs_fail(broken(text::deflate64_code_invalid));
            auto distance_bits = bits(distance_extra[*distance_symbol]);
            if (!distance_bits) return std::unexpected(distance_bits.error());
            copy_distance_ = distance_base[*distance_symbol] + *distance_bits;
            if (copy_distance_ > written_ || copy_distance_ > window_.size())
                return fs_fail(broken(text::deflate64_distance_invalid));
            copy_left_ = length_base[length_symbol] + *length_bits;
            break;
        }
        }
    }
    return produced;
}

} // namespace vorna::core
