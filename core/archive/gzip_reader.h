// gzip as a byte stream: every member in turn, as `gzip -d` reads a file that
// parallel compressors wrote in pieces. Bytes after the last member that do
// not begin another member are ignored.
#pragma once

#include <zlib.h>

#include "core/archive/decoder_input.h"

namespace vorna::core {

class GzipReader final : public ByteReader {
public:
    explicit GzipReader(ByteReader& source);
    ~GzipReader() override;
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // A damaged header is reported here, by the first read.
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    DecoderInput input_;
    z_stream stream_{};
    bool ready_ = false;
    bool inside_member_ = false;
    bool first_member_ = true;
    bool ended_ = false;
};

} // namespace vorna::core
