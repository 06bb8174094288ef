#include "core/archive/member_data.h"
#include "core/text/text_ids.h"

#include "core/archive/byte_fields.h"
#include "core/archive/decoder_input.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <array>
#include <cstring>

namespace vorna::core {

namespace {

constexpr std::size_t copy_piece = 8192;

FsResult<void> copy_stored(SourceRangeReader& data, std::uint64_t expected, LimitedWriter& writer) {
    std::array<std::uint8_t, copy_piece> buffer{};
    std::uint64_t copied = 0;
    while (true) {
        auto n = data.read(buffer);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        auto wrote = writer.write(std::span(buffer).first(*n));
        if (!wrote) return std::unexpected(wrote.error());
        copied += *n;
    }
    if (copied < expected) return text_fail(ErrorKind::UnexpectedEof, text::archive_member_cut);
    return {};
}

// The first bytes of the stored data, looked at to choose a decoder, then the
// rest, so nothing is read twice.
class PrefixedReader final : public ByteReader {
public:
    PrefixedReader(std::span<const std::uint8_t> prefix, ByteReader& rest) : prefix_(prefix), rest_(rest) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        if (!prefix_.empty()) {
            const std::size_t n = std::min(into.size(), prefix_.size());
            std::memcpy(into.data(), prefix_.data(), n);
            prefix_ = prefix_.subspan(n);
            return n;
        }
        return rest_.read(into);
    }

private:
    std::span<const std::uint8_t> prefix_;
    ByteReader& rest_;
};

FsResult<void> write_piece(LimitedWriter& writer, std::span<const std::uint8_t> piece) {
    if (piece.empty()) return {};
    auto wrote = writer.write(piece);
    if (!wrote) return std::unexpected(wrote.error());
    return {};
}

FsError truncated() { return text_error(ErrorKind::UnexpectedEof, text::compressed_data_cut); }

FsResult<void> copy_deflate(ByteReader& data, bool gzip, LimitedWriter& writer) {
    z_stream stream{};
    if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        return message_fail(ErrorKind::OutOfMemory, "out of memory");
    DecoderInput input(data);
    std::array<std::uint8_t, copy_piece> output{};
    FsResult<void> result;
    while (true) {
        if (auto filled = input.refill(); !filled) {
            result = filled;
            break;
        }
        stream.next_in = const_cast<Bytef*>(input.next());
        stream.avail_in = static_cast<uInt>(input.available());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        input.consumed(input.available() - stream.avail_in);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            result = message_fail(ErrorKind::InvalidData, stream.msg ? stream.msg : "corrupt deflate stream");
            break;
        }
        if (auto wrote = write_piece(writer, std::span(output).first(output.size() - stream.avail_out)); !wrote) {
            result = wrote;
            break;
        }
        // Only the first gzip member counts; what follows it is ignored.
        if (status == Z_STREAM_END) break;
        if (input.source_ended() && stream.avail_out != 0) {
            result = fs_fail(truncated());
            break;
        }
    }
    inflateEnd(&stream);
    return result;
}

FsResult<void> copy_bzip2(ByteReader& data, LimitedWriter& writer) {
    DecoderInput input(data);
    std::array<std::uint8_t, copy_piece> output{};
    // Concatenated streams are decoded one after another.
    while (true) {
        bz_stream stream{};
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return message_fail(ErrorKind::OutOfMemory, "out of memory");
        FsResult<void> result;
        bool stream_ended = false;
        while (true) {
            if (auto filled = input.refill(); !filled) {
                result = filled;
                break;
            }
            stream.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input.next()));
            stream.avail_in = static_cast<unsigned>(input.available());
            stream.next_out = reinterpret_cast<char*>(output.data());
            stream.avail_out = static_cast<unsigned>(output.size());
            const int status = BZ2_bzDecompress(&stream);
            input.consumed(input.available() - stream.avail_in);
            if (status != BZ_OK && status != BZ_STREAM_END) {
                result = text_fail(ErrorKind::InvalidData, text::bzip2_data_invalid);
                break;
            }
            if (auto wrote = write_piece(writer, std::span(output).first(output.size() - stream.avail_out)); !wrote) {
                result = wrote;
                break;
            }
            if (status == BZ_STREAM_END) {
                stream_ended = true;
                break;
            }
            if (input.source_ended() && stream.avail_out != 0) {
                result = fs_fail(truncated());
                break;
            }
        }
        BZ2_bzDecompressEnd(&stream);
        if (!result || !stream_ended) return result;
        if (auto filled = input.refill(); !filled) return filled;
        if (input.source_ended()) return {};
    }
}

FsResult<void> copy_lzma(ByteReader& data, lzma_stream& stream, LimitedWriter& writer) {
    DecoderInput input(data);
    std::array<std::uint8_t, copy_piece> output{};
    FsResult<void> result;
    while (true) {
        if (auto filled = input.refill(); !filled) {
            result = filled;
            break;
        }
        stream.next_in = input.next();
        stream.avail_in = input.available();
        stream.next_out = output.data();
        stream.avail_out = output.size();
        const lzma_ret status = lzma_code(&stream, input.source_ended() ? LZMA_FINISH : LZMA_RUN);
        input.consumed(input.available() - stream.avail_in);
        if (status == LZMA_MEMLIMIT_ERROR) {
            result = message_fail(ErrorKind::OutOfMemory, "needed memory too big for mem_limit_kb");
            break;
        }
        if (status != LZMA_OK && status != LZMA_STREAM_END) {
            result = status == LZMA_BUF_ERROR ? fs_fail(truncated())
                                              : text_fail(ErrorKind::InvalidData, text::lzma_data_invalid);
            break;
        }
        if (auto wrote = write_piece(writer, std::span(output).first(output.size() - stream.avail_out)); !wrote) {
            result = wrote;
            break;
        }
        if (status == LZMA_STREAM_END) break;
    }
    lzma_end(&stream);
    return result;
}

FsResult<void> copy_xz(ByteReader& data, std::uint64_t memory_limit, LimitedWriter& writer) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, memory_limit, LZMA_CONCATENATED) != LZMA_OK)
        return message_fail(ErrorKind::OutOfMemory, "out of memory");
    return copy_lzma(data, stream, writer);
}

// The stand-alone LZMA header is checked here, so that a bad or greedy
// header is reported as damaged data, not as a size limit.
FsResult<void> copy_lzma_alone(ByteReader& data, std::uint64_t memory_limit, LimitedWriter& writer) {
    std::array<std::uint8_t, 13> header{};
    std::size_t got = 0;
    while (got < header.size()) {
        auto n = data.read(std::span(header).subspan(got));
        if (!n) return fs_fail(invalid_data_error(n.error()));
        if (*n == 0) return message_fail(ErrorKind::InvalidData, "failed to fill whole buffer");
        got += *n;
    }
    const unsigned properties = header[0];
    if (properties >= 9 * 5 * 5) return message_fail(ErrorKind::InvalidData, "LZMA header invalid properties");
    const unsigned literal_bits = properties % 9 + (properties / 9) % 5;
    const std::uint64_t dictionary = le32(header, 1);
    const std::uint64_t needed = std::max<std::uint64_t>(dictionary, 4096) + (std::uint64_t{0x600} << literal_bits);
    if (needed > memory_limit) return message_fail(ErrorKind::InvalidData, "needed memory too big for mem_limit_kb");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK) return message_fail(ErrorKind::InvalidData, "out of memory");
    PrefixedReader whole(header, data);
    return copy_lzma(whole, stream, writer);
}

} // namespace

FsResult<std::size_t> SourceRangeReader::read(std::span<std::uint8_t> into) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left_));
    if (wanted == 0) return 0;
    auto n = source_.read_at(offset_, into.first(wanted));
    if (!n) return n;
    offset_ += *n;
    left_ -= *n;
    return n;
}

FsError invalid_data_error(const FsError& error) {
    return FsError::with_message(ErrorKind::InvalidData, error.display_text());
}

FsResult<void> copy_legacy_entry_data(ArchiveSource& source, const LegacyMember& member, LimitedWriter& writer) {
    SourceRangeReader data(source, member.data_offset, member.data_length);
    if (member.encoding == MemberEncoding::Stored) return copy_stored(data, member.data_length, writer);

    std::array<std::uint8_t, 6> first{};
    auto got = read_up_to(data, first);
    if (!got) return std::unexpected(got.error());
    PrefixedReader stored{std::span(first).first(*got), data};
    const std::uint64_t memory_limit = ArchiveLimits{}.decoder_memory_kib * 1024;
    static constexpr std::uint8_t xz_magic[6] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};
    switch (member.encoding) {
    case MemberEncoding::Deflate: return copy_deflate(stored, first[0] == 0x1F && first[1] == 0x8B, writer);
    case MemberEncoding::Bzip2: return copy_bzip2(stored, writer);
    case MemberEncoding::Lzma:
        if (std::memcmp(first.data(), xz_magic, sizeof xz_magic) == 0) return copy_xz(stored, memory_limit, writer);
        return copy_lzma_alone(stored, memory_limit, writer);
    case MemberEncoding::Stored: break;
    }
    return {};
}

} // namespace vorna::core
