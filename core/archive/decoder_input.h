// Compressed input pulled from a reader into a fixed buffer, in the shape the
// decoder libraries take it (a pointer and a count), for the decoding readers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "core/archive/archive_limits.h"

namespace vorna::core {

class DecoderInput {
public:
    // Enough for a whole block of the common formats per read (a zstd block
    // is at most 128 KiB), so the decoder seldom waits for more input.
    static constexpr std::size_t capacity = std::size_t{128} << 10;

    explicit DecoderInput(ByteReader& source)
        : source_(source), storage_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)),
          bytes_(storage_.get(), capacity), next_(bytes_.data()) {}

    // Reads more when everything taken so far is used up; interrupted reads
    // are repeated.
    FsResult<void> refill() {
        if (available_ > 0 || ended_) return {};
        while (true) {
            auto n = source_.read(bytes_);
            if (!n) {
                if (n.error().kind == ErrorKind::Interrupted) continue;
                return std::unexpected(n.error());
            }
            next_ = bytes_.data();
            available_ = *n;
            ended_ = *n == 0;
            return {};
        }
    }
    void consumed(std::size_t n) {
        next_ += n;
        available_ -= n;
    }
    // Puts bytes read ahead (a header looked at first, at most `capacity`)
    // in front of the rest.
    void preload(std::span<const std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), bytes_.begin());
        next_ = bytes_.data();
        available_ = bytes.size();
    }

    const std::uint8_t* next() const { return next_; }
    std::size_t available() const { return available_; }
    // The source has no more bytes and every byte taken is used.
    bool exhausted() const { return ended_ && available_ == 0; }
    bool source_ended() const { return ended_; }

private:
    ByteReader& source_;
    std::unique_ptr<std::uint8_t[]> storage_;
    std::span<std::uint8_t> bytes_;
    const std::uint8_t* next_;
    std::size_t available_ = 0;
    bool ended_ = false;
};

// Reads until the span is full or the data ends; the count read. Interrupted
// reads are repeated.
inline FsResult<std::size_t> read_up_to(ByteReader& source, std::span<std::uint8_t> into) {
    std::size_t got = 0;
    while (got < into.size()) {
        auto n = source.read(into.subspan(got));
        if (!n) {
            if (n.error().kind == ErrorKind::Interrupted) continue;
            return std::unexpected(n.error());
        }
        if (*n == 0) break;
        got += *n;
    }
    return got;
}

// Exactly the span's size; data that ends first fails with kind
// UnexpectedEof and the text "failed to fill whole buffer".
inline FsResult<void> read_full(ByteReader& source, std::span<std::uint8_t> into) {
    auto got = read_up_to(source, into);
    if (!got) return std::unexpected(got.error());
    if (*got < into.size()) return message_fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
    return {};
}

} // namespace vorna::core
