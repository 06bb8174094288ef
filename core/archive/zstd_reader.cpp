#define ZSTD_STATIC_LINKING_ONLY // ZSTD_getFrameHeader
#include "core/archive/zstd_reader.h"
#include "core/text/text_ids.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <array>

namespace vorna::core {

namespace {

FsError zstd_failure(std::size_t code) { return FsError::with_message(ErrorKind::InvalidData, ZSTD_getErrorName(code)); }

FsError zstd_failure(ZSTD_ErrorCode code) {
    return FsError::with_message(ErrorKind::InvalidData, ZSTD_getErrorString(code));
}

} // namespace

FsResult<std::unique_ptr<ZstdReader>> ZstdReader::open(ByteReader& source) {
    std::unique_ptr<ZstdReader> reader(new ZstdReader(source));
    // The longest frame header is 18 bytes; fewer are read when the data is shorter.
    std::array<std::uint8_t, ZSTD_FRAMEHEADERSIZE_MAX> head{};
    auto read = read_up_to(source, head);
    if (!read) return std::unexpected(read.error());
    const std::size_t got = *read;
    ZSTD_frameHeader header{};
    const std::size_t status = ZSTD_getFrameHeader(&header, head.data(), got);
    if (ZSTD_isError(status)) return fs_fail(zstd_failure(status));
    if (status != 0) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
    if (header.frameType == ZSTD_skippableFrame) return fs_fail(zstd_failure(ZSTD_error_prefix_unknown));
    if (header.windowSize > zstd_window_limit) return fs_fail(zstd_failure(ZSTD_error_frameParameter_windowTooLarge));

    reader->context_ = ZSTD_createDCtx();
    if (!reader->context_) return message_fail(ErrorKind::OutOfMemory, "out of memory");
    ZSTD_DCtx_setParameter(reader->context_, ZSTD_d_windowLogMax, 27);
    reader->input_.preload(std::span(head).first(got));
    return reader;
}

ZstdReader::~ZstdReader() { ZSTD_freeDCtx(context_); }

FsResult<std::size_t> ZstdReader::read(std::span<std::uint8_t> into) {
    if (ended_ || into.empty()) return 0;
    while (true) {
        if (auto filled = input_.refill(); !filled) return std::unexpected(filled.error());
        if (!inside_frame_ && input_.exhausted()) {
            ended_ = true;
            return 0;
        }
        ZSTD_inBuffer in{.src = input_.next(), .size = input_.available(), .pos = 0};
        ZSTD_outBuffer out{.dst = into.data(), .size = into.size(), .pos = 0};
        const std::size_t status = ZSTD_decompressStream(context_, &out, &in);
        input_.consumed(in.pos);
        if (ZSTD_isError(status)) return fs_fail(zstd_failure(status));
        // 0 means a frame is complete; the next frame, if any, starts with the next byte.
        inside_frame_ = status != 0;
        if (out.pos > 0) return out.pos;
        if (inside_frame_ && input_.exhausted()) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
    }
}

} // namespace vorna::core
