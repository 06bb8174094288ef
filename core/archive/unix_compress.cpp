#include "core/archive/unix_compress.h"
#include "core/text/text_ids.h"

#include <algorithm>
#include <cstring>

#include "core/archive/archive_source.h"

namespace vorna::core {

namespace {

constexpr std::uint32_t clear_code = 256;

FsResult<void> read_exact(ByteReader& source, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        auto n = source.read(into.subspan(done));
        if (!n) {
            if (n.error().kind == ErrorKind::Interrupted) continue;
            return std::unexpected(n.error());
        }
        if (*n == 0) return message_fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        done += *n;
    }
    return {};
}

} // namespace

FsResult<std::unique_ptr<LzwReader>> LzwReader::open(ByteReader& source) {
    std::array<std::uint8_t, 3> header{};
    if (auto read = read_exact(source, header); !read) return std::unexpected(read.error());
    if (header[0] != 0x1F || header[1] != 0x9D) return fs_fail(invalid_data_text(text::compress_format_missing));
    const unsigned max_width = header[2] & 0x1F;
    if (max_width < 9 || max_width > 16) return fs_fail(invalid_data_text(text::compress_width_unsupported));
    return std::unique_ptr<LzwReader>(new LzwReader(source, max_width, (header[2] & 0x80) != 0));
}

LzwReader::LzwReader(ByteReader& source, unsigned max_width, bool block_mode)
    : source_(source), max_width_(max_width), block_mode_(block_mode), next_code_(block_mode ? 257 : 256),
      prefix_(std::size_t{1} << max_width, 0), suffix_(std::size_t{1} << max_width, 0) {}

FsResult<std::optional<std::uint8_t>> LzwReader::next_source_byte() {
    while (input_at_ == input_length_) {
        auto n = source_.read(input_);
        if (!n) {
            if (n.error().kind == ErrorKind::Interrupted) continue;
            return std::unexpected(n.error());
        }
        if (*n == 0) return std::optional<std::uint8_t>();
        input_at_ = 0;
        input_length_ = *n;
    }
    return input_[input_at_++];
}

FsResult<bool> LzwReader::fill_bits(unsigned wanted) {
    while (bit_count_ < wanted) {
        auto byte = next_source_byte();
        if (!byte) return std::unexpected(byte.error());
        if (!*byte) {
            at_end_ = true;
            bits_ = 0;
            bit_count_ = 0;
            return false;
        }
        bits_ |= std::uint64_t{**byte} << bit_count_;
        bit_count_ += 8;
    }
    return true;
}

FsResult<std::optional<std::uint32_t>> LzwReader::take_code() {
    auto filled = fill_bits(width_);
    if (!filled) return std::unexpected(filled.error());
    if (!*filled) return std::optional<std::uint32_t>();
    const auto code = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << width_) - 1));
    bits_ >>= width_;
    bit_count_ -= width_;
    group_position_ = (group_position_ + 1) % 8;
    return code;
}

FsResult<void> LzwReader::skip_rest_of_group() {
    if (group_position_ != 0) {
        // At most 7 codes of 16 bits: taken a code's width at a time so the
        // bit buffer never overflows.
        for (unsigned left = 8 - group_position_; left > 0; --left) {
            auto filled = fill_bits(width_);
            if (!filled) return std::unexpected(filled.error());
            if (!*filled) break;
            bits_ >>= width_;
            bit_count_ -= width_;
        }
    }
    group_position_ = 0;
    return {};
}

FsResult<std::optional<bool>> LzwReader::next_bit() {
    if (bit_count_ == 0) {
        auto byte = next_source_byte();
        if (!byte) return std::unexpected(byte.error());
        if (!*byte) return std::optional<bool>();
        bits_ = **byte;
        bit_count_ = 8;
    }
    return (bits_ & 1) != 0;
}

std::size_t LzwReader::hand_out(std::span<std::uint8_t> into) {
    const std::size_t n = std::min(into.size(), pending_.size() - pending_at_);
    std::memcpy(into.data(), pending_.data() + pending_at_, n);
    pending_at_ += n;
    return n;
}

FsResult<std::size_t> LzwReader::read(std::span<std::uint8_t> into) {
    if (into.empty()) return 0;
    if (pending_at_ < pending_.size()) return hand_out(into);
    pending_.clear();
    pending_at_ = 0;
    if (at_end_) return 0;

    while (true) {
        auto taken = take_code();
        if (!taken) return std::unexpected(taken.error());
        if (!*taken) return 0;
        std::uint32_t code = **taken;
        if (block_mode_ && code == clear_code) {
            if (auto skipped = skip_rest_of_group(); !skipped) return std::unexpected(skipped.error());
            width_ = 9;
            next_code_ = 257;
            previous_.reset();
            continue;
        }
        if (!previous_) {
            if (code > 255) return fs_fail(invalid_data_text(text::compress_first_code_invalid));
            pending_.push_back(static_cast<std::uint8_t>(code));
            first_byte_ = static_cast<std::uint8_t>(code);
            previous_ = code;
            return hand_out(into);
        }

        const std::uint32_t previous = *previous_;
        const std::uint32_t table_size = std::uint32_t{1} << max_width_;
        if (max_width_ == 9 && next_code_ == table_size && code == 0) {
            // compress -b9 defines one string more than 9 bits can name, code
            // 512, and writes it as a 0 whose tenth bit it ors into the next
            // code. A 0 is the byte 0 only when that bit is clear; otherwise
            // the bytes cannot be told apart and none is guessed.
            auto overflow = next_bit();
            if (!overflow) return std::unexpected(overflow.error());
            if (!*overflow || **overflow) return fs_fail(invalid_data_text(text::compress_code_invalid));
        }
        // With the table full, next code names no slot: no encoder can send
        // it, and following it would leave the table.
        if (code > next_code_ || code >= table_size) return fs_fail(invalid_data_text(text::compress_code_invalid));
        std::uint32_t current = code;
        if (code == next_code_) {
            pending_.push_back(first_byte_);
            current = previous;
        }
        // Every table code's prefix is a smaller code, so this walk ends.
        while (current >= 256) {
            pending_.push_back(suffix_[current]);
            current = prefix_[current];
        }
        pending_.push_back(static_cast<std::uint8_t>(current));
        first_byte_ = static_cast<std::uint8_t>(current);
        std::reverse(pending_.begin(), pending_.end());

        if (next_code_ < table_size) {
            prefix_[next_code_] = static_cast<std::uint16_t>(previous);
            suffix_[next_code_] = first_byte_;
            ++next_code_;
        }
        previous_ = code;
        if (width_ < max_width_ && next_code_ > (std::uint32_t{1} << width_) - 1) {
            if (auto skipped = skip_rest_of_group(); !skipped) return std::unexpected(skipped.error());
            ++width_;
        }
        return hand_out(into);
    }
}

} // namespace vorna::core
