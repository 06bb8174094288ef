// xz and stand-alone LZMA (".lzma") as byte streams, both with a bound on the
// decoder's memory: a dictionary above it fails with kind OutOfMemory.
#pragma once

#include <lzma.h>

#include <memory>

#include "core/archive/decoder_input.h"

namespace vorna::core {

class LzmaReader final : public ByteReader {
public:
    // Concatenated xz streams with stream padding between them.
    static FsResult<std::unique_ptr<LzmaReader>> open_xz(ByteReader& source, std::uint64_t memory_limit);
    // What a stand-alone header that needs more memory than the limit is: a
    // size limit (a compressed tar), or damaged data (a xar member, whose
    // table promises a small dictionary).
    enum class GreedyHeader { SizeLimit, Damaged };
    // Reads and checks the 13-byte header (properties, dictionary size,
    // uncompressed size): a header that needs more memory than the limit
    // fails before any data is decoded, with kind OutOfMemory or InvalidData
    // as `greedy` says.
    static FsResult<std::unique_ptr<LzmaReader>> open_lzma_alone(ByteReader& source, std::uint64_t memory_limit,
                                                                 GreedyHeader greedy = GreedyHeader::SizeLimit);

    ~LzmaReader() override { lzma_end(&stream_); }
    LzmaReader(const LzmaReader&) = delete;
    LzmaReader& operator=(const LzmaReader&) = delete;

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    explicit LzmaReader(ByteReader& source) : input_(source) {}

    DecoderInput input_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool ended_ = false;
};

inline constexpr std::string_view lzma_memory_text = "needed memory too big for mem_limit_kb";

} // namespace vorna::core
