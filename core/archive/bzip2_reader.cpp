#include "core/archive/bzip2_reader.h"
#include "core/text/text_ids.h"

namespace vorna::core {

Bzip2Reader::~Bzip2Reader() {
    if (inside_stream_) BZ2_bzDecompressEnd(&stream_);
}

FsResult<std::size_t> Bzip2Reader::read(std::span<std::uint8_t> into) {
    if (ended_ || into.empty()) return 0;
    while (true) {
        if (auto filled = input_.refill(); !filled) return std::unexpected(filled.error());
        if (!inside_stream_) {
            // Nothing at all is a stream cut short, as bzip2 itself says;
            // after a whole stream the input may end.
            if (input_.exhausted() && !started_) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
            if (input_.exhausted()) {
                ended_ = true;
                return 0;
            }
            started_ = true;
            stream_ = bz_stream{};
            if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) return message_fail(ErrorKind::OutOfMemory, "out of memory");
            inside_stream_ = true;
        }
        stream_.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input_.next()));
        stream_.avail_in = static_cast<unsigned>(input_.available());
        stream_.next_out = reinterpret_cast<char*>(into.data());
        stream_.avail_out = static_cast<unsigned>(into.size());
        const int status = BZ2_bzDecompress(&stream_);
        input_.consumed(input_.available() - stream_.avail_in);
        const std::size_t produced = into.size() - stream_.avail_out;
        if (status == BZ_STREAM_END) {
            BZ2_bzDecompressEnd(&stream_);
            inside_stream_ = false;
        } else if (status != BZ_OK) {
            return text_fail(ErrorKind::InvalidData, text::bzip2_data_invalid);
        }
        if (produced > 0) return produced;
        if (inside_stream_ && input_.exhausted()) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
    }
}

} // namespace vorna::core
