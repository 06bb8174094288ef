#include "core/archive/inflate_reader.h"

namespace vorna::core {

InflateReader::InflateReader(ByteReader& source, Framing framing) : input_(source), framing_(framing) {
    ready_ = inflateInit2(&stream_, framing == Framing::GzipMembers ? 16 + MAX_WBITS : -MAX_WBITS) == Z_OK;
}

InflateReader::~InflateReader() {
    if (ready_) inflateEnd(&stream_);
}

FsResult<std::size_t> InflateReader::read(std::span<std::uint8_t> into) {
    if (!ready_) return message_fail(ErrorKind::OutOfMemory, "out of memory");
    if (ended_ || into.empty()) return 0;
    while (true) {
        if (auto filled = input_.refill(); !filled) return std::unexpected(filled.error());
        if (!inside_member_) {
            // A further member must begin with the gzip magic byte; anything
            // else after a complete member is trailing padding.
            if (!first_member_ && (framing_ == Framing::Raw || input_.exhausted() || input_.next()[0] != 0x1F)) {
                ended_ = true;
                return 0;
            }
            if (first_member_ && input_.exhausted())
                return message_fail(ErrorKind::UnexpectedEof, compressed_data_cut);
            inflateReset(&stream_);
            inside_member_ = true;
        }
        stream_.next_in = const_cast<Bytef*>(input_.next());
        stream_.avail_in = static_cast<uInt>(input_.available());
        stream_.next_out = into.data();
        stream_.avail_out = static_cast<uInt>(into.size());
        const int status = inflate(&stream_, Z_NO_FLUSH);
        input_.consumed(input_.available() - stream_.avail_in);
        const std::size_t produced = into.size() - stream_.avail_out;
        if (status == Z_STREAM_END) {
            inside_member_ = false;
            first_member_ = false;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return message_fail(ErrorKind::InvalidData, stream_.msg ? stream_.msg : decoder_text::bad_deflate_data);
        }
        if (produced > 0) return produced;
        if (inside_member_ && input_.exhausted()) return message_fail(ErrorKind::UnexpectedEof, compressed_data_cut);
    }
}

} // namespace vorna::core
