// Zstandard as a byte stream: every frame in turn, as `zstd -d` reads the
// output of a multi-threaded compressor, with the decoder's window held to
// 128 MiB.
#pragma once

#include <memory>

#include "core/archive/decoder_input.h"

struct ZSTD_DCtx_s;

namespace vorna::core {

class ZstdReader final : public ByteReader {
public:
    // Reads the first frame header: a skippable first frame, a wrong magic
    // number or a window above the limit fail with the decoder's text.
    static FsResult<std::unique_ptr<ZstdReader>> open(ByteReader& source);

    ~ZstdReader() override;
    ZstdReader(const ZstdReader&) = delete;
    ZstdReader& operator=(const ZstdReader&) = delete;

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    explicit ZstdReader(ByteReader& source) : input_(source) {}

    DecoderInput input_;
    ZSTD_DCtx_s* context_ = nullptr;
    bool inside_frame_ = false;
    bool ended_ = false;
};

inline constexpr std::uint64_t zstd_window_limit = 134217728; // 128 MiB

} // namespace vorna::core
