#include "core/archive/lzma_reader.h"
#include "core/text/text_ids.h"

#include <array>

namespace vorna::core {

FsResult<std::unique_ptr<LzmaReader>> LzmaReader::open_xz(ByteReader& source, std::uint64_t memory_limit) {
    std::unique_ptr<LzmaReader> reader(new LzmaReader(source));
    if (lzma_stream_decoder(&reader->stream_, memory_limit, LZMA_CONCATENATED) != LZMA_OK)
        return message_fail(ErrorKind::OutOfMemory, "out of memory");
    return reader;
}

FsResult<std::unique_ptr<LzmaReader>> LzmaReader::open_lzma_alone(ByteReader& source, std::uint64_t memory_limit,
                                                                  GreedyHeader greedy) {
    std::array<std::uint8_t, 13> header{};
    if (auto read = read_full(source, header); !read) return std::unexpected(read.error());
    lzma_filter filters[2] = {{.id = LZMA_FILTER_LZMA1, .options = nullptr},
                              {.id = LZMA_VLI_UNKNOWN, .options = nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, header.data(), 5) != LZMA_OK)
        return text_fail(ErrorKind::InvalidData, text::lzma_header_invalid);
    const std::uint64_t needed = lzma_raw_decoder_memusage(filters);
    free(filters[0].options);
    if (needed > memory_limit)
        return message_fail(greedy == GreedyHeader::Damaged ? ErrorKind::InvalidData : ErrorKind::OutOfMemory,
                            lzma_memory_text);

    std::unique_ptr<LzmaReader> reader(new LzmaReader(source));
    if (lzma_alone_decoder(&reader->stream_, UINT64_MAX) != LZMA_OK)
        return message_fail(ErrorKind::OutOfMemory, "out of memory");
    reader->input_.preload(header);
    return reader;
}

FsResult<std::size_t> LzmaReader::read(std::span<std::uint8_t> into) {
    if (ended_ || into.empty()) return 0;
    while (true) {
        if (auto filled = input_.refill(); !filled) return std::unexpected(filled.error());
        stream_.next_in = input_.next();
        stream_.avail_in = input_.available();
        stream_.next_out = into.data();
        stream_.avail_out = into.size();
        const lzma_ret status = lzma_code(&stream_, input_.source_ended() ? LZMA_FINISH : LZMA_RUN);
        input_.consumed(input_.available() - stream_.avail_in);
        const std::size_t produced = into.size() - stream_.avail_out;
        switch (status) {
        case LZMA_OK: break;
        case LZMA_STREAM_END: ended_ = true; break;
        case LZMA_MEMLIMIT_ERROR: return message_fail(ErrorKind::OutOfMemory, lzma_memory_text);
        case LZMA_MEM_ERROR: return message_fail(ErrorKind::OutOfMemory, "out of memory");
        case LZMA_BUF_ERROR: return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
        case LZMA_FORMAT_ERROR: return text_fail(ErrorKind::InvalidData, text::xz_format_missing);
        case LZMA_DATA_ERROR:
        case LZMA_OPTIONS_ERROR: return text_fail(ErrorKind::InvalidData, text::lzma_data_invalid);
        default: return text_fail(ErrorKind::InvalidData, text::lzma_check_mismatch);
        }
        if (produced > 0 || ended_) return produced;
    }
}

} // namespace vorna::core
