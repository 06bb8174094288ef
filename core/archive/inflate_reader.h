// Deflate data as a byte stream. In gzip framing every member is read in
// turn, as `gzip -d` reads a file that parallel compressors wrote in pieces,
// and bytes after the last member that do not begin another are ignored.
// Raw framing (ZIP members) is one bare Deflate stream.
#pragma once

#include <zlib.h>

#include "core/archive/decoder_input.h"

namespace vorna::core {

class InflateReader final : public ByteReader {
public:
    enum class Framing { GzipMembers, Raw };
    InflateReader(ByteReader& source, Framing framing);
    ~InflateReader() override;
    InflateReader(const InflateReader&) = delete;
    InflateReader& operator=(const InflateReader&) = delete;

    // A damaged header is reported here, by the first read.
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    DecoderInput input_;
    Framing framing_;
    z_stream stream_{};
    bool ready_ = false;
    bool inside_member_ = false;
    bool first_member_ = true;
    bool ended_ = false;
};

} // namespace vorna::core
