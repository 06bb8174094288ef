// Deflate64 ("enhanced deflate", ZIP method 9) as a byte stream: Deflate with
// a 64 KiB window, length code 285 taking 16 extra bits and distance codes
// 30 and 31. No packaged library decodes it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/archive/decoder_input.h"

namespace vorna::core {

class Deflate64Reader final : public ByteReader {
public:
    explicit Deflate64Reader(ByteReader& source) : input_(source) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

    // Canonical Huffman code: how many codes of each length, and the symbols
    // in code order.
    struct Huffman {
        std::array<std::uint16_t, 16> count{};
        std::vector<std::uint16_t> symbol;
    };

private:
    enum class State { Header, Stored, Codes, Done };

    FsResult<std::uint32_t> bits(unsigned n);
    FsResult<std::uint32_t> decode(const Huffman& code);
    FsResult<void> start_block();
    FsResult<void> read_dynamic_codes();
    void put(std::uint8_t byte, std::span<std::uint8_t> into, std::size_t& produced);

    DecoderInput input_;
    std::uint64_t bit_buffer_ = 0;
    unsigned bit_count_ = 0;
    State state_ = State::Header;
    bool last_block_ = false;
    std::uint32_t stored_left_ = 0;
    std::uint32_t copy_left_ = 0;
    std::uint32_t copy_distance_ = 0;
    Huffman literals_;
    Huffman distances_;
    std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(65536);
    std::uint64_t written_ = 0;
};

} // namespace vorna::core
