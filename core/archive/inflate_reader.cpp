#include "core/archive/inflate_reader.h"
#include "core/text/text_ids.h"

#include "core/digest/crc32.h"

#include <cstring>

#include "core/archive/byte_fields.h"

namespace vorna::core {

namespace {

// Keeps the last bytes of everything taken, across calls of the decoder.
void keep_tail(std::array<std::uint8_t, 8>& tail, const std::uint8_t* bytes, std::size_t n) {
    if (n >= tail.size()) {
        std::memcpy(tail.data(), bytes + n - tail.size(), tail.size());
        return;
    }
    std::memmove(tail.data(), tail.data() + n, tail.size() - n);
    std::memcpy(tail.data() + tail.size() - n, bytes, n);
}

} // namespace

void GzipCheck::add(std::span<const std::uint8_t> bytes) {
    crc_ = crc32_update(crc_, bytes);
    size_ += static_cast<std::uint32_t>(bytes.size());
}

FsResult<void> GzipCheck::end_member(const GzipMemberEnd& end) {
    const bool crc_matches = crc_ == end.crc;
    const bool size_matches = size_ == end.size;
    crc_ = 0;
    size_ = 0;
    if (!crc_matches) return message_fail(ErrorKind::InvalidData, "incorrect data check");
    if (!size_matches) return message_fail(ErrorKind::InvalidData, "incorrect length check");
    return {};
}

namespace {

bool is_gzip(InflateReader::Framing framing) {
    using Framing = InflateReader::Framing;
    switch (framing) {
    case Framing::GzipMembers:
    case Framing::GzipFirstMember: return true;
    case Framing::Zlib:
    case Framing::Raw: return false;
    }
    return false;
}

int window_bits(InflateReader::Framing framing) {
    using Framing = InflateReader::Framing;
    switch (framing) {
    case Framing::GzipMembers:
    case Framing::GzipFirstMember: return 16 + MAX_WBITS;
    case Framing::Zlib: return MAX_WBITS;
    case Framing::Raw: return -MAX_WBITS;
    }
    return -MAX_WBITS;
}

} // namespace

InflateReader::InflateReader(ByteReader& source, Framing framing) : input_(source), framing_(framing) {
    ready_ = inflateInit2(&stream_, window_bits(framing)) == Z_OK;
}

InflateReader::~InflateReader() {
    if (ready_) inflateEnd(&stream_);
}

// A member that fails its check stays failed, as a damaged stream does in
// the decoder.
FsResult<std::size_t> InflateReader::fail(FsError error) {
    failed_ = error;
    return fs_fail(std::move(error));
}

void InflateReader::start_member() {
    inflateReset(&stream_);
    inside_member_ = true;
    if (!is_gzip(framing_)) return;
    // The decoder checks the header (and the header's own CRC when it has
    // one); the data after it is checked by a GzipCheck, where it is read.
    inflateValidate(&stream_, 1);
    header_ = {};
    inflateGetHeader(&stream_, &header_);
    checking_header_ = true;
}

FsResult<std::size_t> InflateReader::read(std::span<std::uint8_t> into) {
    ends_.clear();
    auto n = read_unchecked(into, ends_);
    if (!n || !is_gzip(framing_)) return n;
    std::size_t from = 0;
    for (const GzipMemberEnd& end : ends_) {
        check_.add(into.subspan(from, end.offset - from));
        from = end.offset;
        if (auto checked = check_.end_member(end); !checked) return fail(checked.error());
    }
    check_.add(into.subspan(from, *n - from));
    return n;
}

FsResult<std::size_t> InflateReader::read_unchecked(std::span<std::uint8_t> into, std::vector<GzipMemberEnd>& ends) {
    if (failed_) return fs_fail(*failed_);
    if (!ready_) return message_fail(ErrorKind::OutOfMemory, "out of memory");
    if (ended_ || into.empty()) return 0;
    while (true) {
        if (auto filled = input_.refill(); !filled) return std::unexpected(filled.error());
        if (!inside_member_) {
            // A further member must begin with the gzip magic byte; anything
            // else after a complete member is trailing padding.
            if (!first_member_ && (framing_ != Framing::GzipMembers || input_.exhausted() || input_.next()[0] != 0x1F)) {
                ended_ = true;
                return 0;
            }
            if (first_member_ && input_.exhausted()) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
            start_member();
        }
        const std::uint8_t* const taken = input_.next();
        stream_.next_in = const_cast<Bytef*>(taken);
        stream_.avail_in = static_cast<uInt>(input_.available());
        stream_.next_out = into.data();
        stream_.avail_out = static_cast<uInt>(into.size());
        // While in the header, the decoder stops where the header ends, so no
        // data is decoded with its CRC worked out.
        const int status = inflate(&stream_, checking_header_ ? Z_BLOCK : Z_NO_FLUSH);
        const std::size_t used = input_.available() - stream_.avail_in;
        keep_tail(tail_, taken, used);
        input_.consumed(used);
        const std::size_t produced = into.size() - stream_.avail_out;
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return stream_.msg ? message_fail(ErrorKind::InvalidData, stream_.msg)
                               : text_fail(ErrorKind::InvalidData, text::deflate_data_invalid);
        if (checking_header_ && header_.done == 1) {
            inflateValidate(&stream_, 0);
            checking_header_ = false;
        }
        if (status == Z_STREAM_END) {
            inside_member_ = false;
            first_member_ = false;
            // The decoder has just taken the trailer: the CRC, then the length.
            if (is_gzip(framing_))
                ends.push_back({.offset = produced, .crc = le32(tail_, 0), .size = le32(tail_, 4)});
        }
        if (produced > 0) return produced;
        if (inside_member_ && input_.exhausted()) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
    }
}

} // namespace vorna::core
