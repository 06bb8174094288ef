// The Unix compress (.Z) format: LZW codes of 9 to 16 bits, least
// significant bit first, with an optional block mode whose code 256 clears
// the table. Decoded as a byte stream for the tar reader above it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/archive/archive_limits.h"

namespace vorna::core {

class LzwReader final : public ByteReader {
public:
    // Reads the 3-byte header; a source shorter than that fails with its own
    // read error.
    static FsResult<std::unique_ptr<LzwReader>> open(ByteReader& source);

    // Hands out the string of one code over as many calls as the buffer
    // needs; 0 at the end of the stream. Data cut inside a code ends it too.
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    LzwReader(ByteReader& source, unsigned max_width, bool block_mode);

    // false when the source has ended.
    FsResult<bool> fill_bits(unsigned wanted);
    FsResult<std::optional<std::uint32_t>> take_code();
    FsResult<void> skip_rest_of_group();
    FsResult<std::optional<std::uint8_t>> next_source_byte();
    // The lowest buffered bit without taking it; absent when the data has ended.
    FsResult<std::optional<bool>> next_bit();
    std::size_t hand_out(std::span<std::uint8_t> into);

    ByteReader& source_;
    unsigned max_width_;
    bool block_mode_;
    unsigned width_ = 9;
    std::uint32_t next_code_;
    std::uint64_t bits_ = 0;
    unsigned bit_count_ = 0;
    unsigned group_position_ = 0;
    std::vector<std::uint16_t> prefix_;
    std::vector<std::uint8_t> suffix_;
    std::optional<std::uint32_t> previous_;
    std::uint8_t first_byte_ = 0;
    std::vector<std::uint8_t> pending_;
    std::size_t pending_at_ = 0;
    bool at_end_ = false;
    std::array<std::uint8_t, 8192> input_{};
    std::size_t input_at_ = 0;
    std::size_t input_length_ = 0;
};

} // namespace vorna::core
