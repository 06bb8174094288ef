#include "core/archive/member_data.h"
#include "core/text/text_ids.h"

#include "core/archive/bzip2_reader.h"
#include "core/archive/decoder_input.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/lzma_reader.h"

#include <array>
#include <cstring>

namespace vorna::core {

namespace {

constexpr std::size_t copy_piece = 8192;

// Every byte the reader gives, in pieces, into the writer; the count copied.
FsResult<std::uint64_t> copy_all(ByteReader& data, LimitedWriter& writer) {
    std::array<std::uint8_t, copy_piece> buffer{};
    std::uint64_t copied = 0;
    while (true) {
        auto n = data.read(buffer);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return copied;
        auto wrote = writer.write(std::span(buffer).first(*n));
        if (!wrote) return std::unexpected(wrote.error());
        copied += *n;
    }
}

FsResult<void> copy_stored(SourceRangeReader& data, std::uint64_t expected, LimitedWriter& writer) {
    auto copied = copy_all(data, writer);
    if (!copied) return std::unexpected(copied.error());
    if (*copied < expected) return text_fail(ErrorKind::UnexpectedEof, text::archive_member_cut);
    return {};
}

FsResult<void> copy_decoded(ByteReader& decoder, LimitedWriter& writer) {
    auto copied = copy_all(decoder, writer);
    if (!copied) return std::unexpected(copied.error());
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
    case MemberEncoding::Deflate: {
        const bool gzip = *got >= 2 && first[0] == 0x1F && first[1] == 0x8B;
        InflateReader inflate(stored, gzip ? InflateReader::Framing::GzipFirstMember : InflateReader::Framing::Zlib);
        return copy_decoded(inflate, writer);
    }
    case MemberEncoding::Bzip2: {
        Bzip2Reader bzip2(stored);
        return copy_decoded(bzip2, writer);
    }
    case MemberEncoding::Lzma: {
        const bool xz = *got == sizeof xz_magic && std::memcmp(first.data(), xz_magic, sizeof xz_magic) == 0;
        auto lzma = xz ? LzmaReader::open_xz(stored, memory_limit)
                       : LzmaReader::open_lzma_alone(stored, memory_limit, LzmaReader::GreedyHeader::Damaged);
        if (!lzma) return std::unexpected(lzma.error());
        return copy_decoded(**lzma, writer);
    }
    case MemberEncoding::Stored: break;
    }
    return {};
}

} // namespace vorna::core
