// bzip2 as a byte stream; concatenated streams are decoded one after another
// until the input ends. An input without even one stream is cut short.
#pragma once

#include <bzlib.h>

#include "core/archive/decoder_input.h"

namespace vorna::core {

class Bzip2Reader final : public ByteReader {
public:
    explicit Bzip2Reader(ByteReader& source) : input_(source) {}
    ~Bzip2Reader() override;
    Bzip2Reader(const Bzip2Reader&) = delete;
    Bzip2Reader& operator=(const Bzip2Reader&) = delete;

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    DecoderInput input_;
    bz_stream stream_{};
    bool inside_stream_ = false;
    bool started_ = false;
    bool ended_ = false;
};

} // namespace vorna::core
