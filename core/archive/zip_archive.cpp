#include "core/archive/zip_archive.h"
#include "core/text/text_ids.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <set>

#include "base/utf8.h"
#include "core/archive/bzip2_reader.h"
#include "core/archive/byte_fields.h"
#include "core/archive/deflate64_reader.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/lzma_reader.h"
#include "core/archive/member_data.h"
#include "core/archive/zip_crypto.h"
#include "core/archive/zstd_reader.h"

namespace vorna::core {

namespace {

constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::size_t end_length = 22;
constexpr std::size_t central_length = 46;
constexpr std::size_t local_length = 30;
constexpr std::uint8_t unix_host = 3; // the high byte of "version made by"

ZipError invalid_member(FsError why) { return {.kind = ZipError::Kind::Invalid, .error = std::move(why)}; }
ZipError invalid_member(TextId why) { return invalid_member(text_error(ErrorKind::InvalidData, why)); }

std::unexpected<ZipError> invalid(TextId why) { return std::unexpected(invalid_member(why)); }

std::unexpected<ZipError> io_failure(const FsError& error) {
    if (error.kind == ErrorKind::UnexpectedEof) return invalid(text::zip_central_directory_invalid);
    return std::unexpected(ZipError{.kind = ZipError::Kind::Io, .error = error});
}

// Code page 437, the upper half; the lower half is ASCII.
constexpr std::array<char32_t, 128> cp437_high = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
    0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0};

struct EndRecord {
    std::uint64_t at = 0;
    std::uint64_t entries = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t directory_offset = 0;
};

std::expected<EndRecord, ZipError> find_end_record(ArchiveSource& source, std::uint64_t length) {
    if (length < end_length) return invalid(text::zip_central_directory_not_found);
    const std::uint64_t window = std::min<std::uint64_t>(length, end_length + 0xFFFF);
    std::vector<std::uint8_t> tail(window);
    if (auto read = read_exact_at(source, length - window, tail); !read) return io_failure(read.error());
    for (std::uint64_t at = window - end_length + 1; at-- > 0;) {
        if (le32(tail, at) != end_signature) continue;
        // The comment must fit in what follows.
        if (at + end_length + le16(tail, at + 20) > window) continue;
        if (le16(tail, at + 4) != 0 || le16(tail, at + 6) != 0)
            return std::unexpected(ZipError{.kind = ZipError::Kind::UnsupportedArchive,
                                            .error = text_error(ErrorKind::Unsupported, text::zip_split_across_disks)});
        return EndRecord{.at = length - window + at,
                         .entries = le16(tail, at + 10),
                         .directory_size = le32(tail, at + 12),
                         .directory_offset = le32(tail, at + 16)};
    }
    return invalid(text::zip_central_directory_not_found);
}

// Whether the plain end record leaves its counts or places to a ZIP64 record.
bool says_zip64(const EndRecord& end) {
    return end.entries == 0xFFFF || end.directory_size == 0xFFFFFFFF || end.directory_offset == 0xFFFFFFFF;
}

// A ZIP64 end record replaces the counts and places it has. The 20 bytes
// before the plain end record are only a ZIP64 locator when the plain record
// asks for one or the record it names is really there, before it: they may
// as well be the end of the last member's name (a file may be named
// "PK\x06\x07..."), and such an archive reads with its plain end record.
std::expected<std::optional<EndRecord>, ZipError> find_zip64_end(ArchiveSource& source, const EndRecord& end) {
    if (end.at < 20) return std::nullopt;
    std::array<std::uint8_t, 20> locator{};
    if (auto read = read_exact_at(source, end.at - 20, locator); !read) return io_failure(read.error());
    if (le32(locator, 0) != zip64_locator_signature) return std::nullopt;
    const std::uint64_t record_at = le64(locator, 8);
    std::array<std::uint8_t, 56> record{};
    const bool inside = record_at <= end.at - 20 && end.at - 20 - record_at >= record.size();
    if (inside) {
        if (auto read = read_exact_at(source, record_at, record); !read) return io_failure(read.error());
    }
    if (!inside || le32(record, 0) != zip64_end_signature) {
        if (says_zip64(end)) return invalid(text::zip_central_directory_invalid);
        return std::nullopt;
    }
    return EndRecord{.at = record_at,
                     .entries = le64(record, 32),
                     .directory_size = le64(record, 40),
                     .directory_offset = le64(record, 48)};
}

// Applies the ZIP64 and AES extra fields.
std::expected<void, ZipError> apply_extra(std::span<const std::uint8_t> extra, ZipMember& member,
                                          bool size_in_extra, bool compressed_in_extra, bool offset_in_extra) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint32_t id = le16(extra, at);
        const std::size_t length = le16(extra, at + 2);
        at += 4;
        if (at + length > extra.size()) break;
        const auto field = extra.subspan(at, length);
        if (id == 0x0001) {
            std::size_t next = 0;
            auto take = [&](std::uint64_t& value) -> bool {
                if (next + 8 > field.size()) return false;
                value = le64(field, next);
                next += 8;
                return true;
            };
            if ((size_in_extra && !take(member.size)) || (compressed_in_extra && !take(member.compressed_size)) ||
                (offset_in_extra && !take(member.local_header_offset)))
                return invalid(text::zip_central_directory_invalid);
        } else if (id == 0x9901) {
            if (length < 7) return invalid(text::zip_aes_info_invalid);
            member.aes = ZipAesInfo{.strength = field[4],
                                    .vendor_version = static_cast<std::uint16_t>(le16(field, 0)),
                                    .method = static_cast<std::uint16_t>(le16(field, 5))};
        }
        at += length;
    }
    return {};
}

bool ends_with_separator(std::string_view name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

std::optional<std::uint32_t> unix_mode(const ZipMember& member) {
    const std::uint32_t attributes = member.external_attributes;
    if (attributes == 0) return std::nullopt;
    if (member.creator == unix_host) return attributes >> 16;
    if (member.creator == 0) {
        std::uint32_t mode = (attributes & 0x10) ? 040775 : 0100664;
        if (attributes & 0x01) mode &= 0140555;
        return mode;
    }
    if ((attributes >> 16) != 0) return attributes >> 16;
    return std::nullopt;
}

// Keeps a running CRC of what the decoder gives and compares it at the end;
// drains the stored bytes after the decoder's end so a cipher's code is
// checked too. Data past the member's declared size is never delivered: the
// size checks made beforehand rely on it, so the read fails with the kind the
// reading limits use (OutOfMemory, which the walk reports as SizeLimit).
class CheckedMemberReader final : public ByteReader {
public:
    CheckedMemberReader(std::unique_ptr<SourceRangeReader> stored, std::unique_ptr<ByteReader> cipher,
                        std::unique_ptr<ByteReader> decoder, std::optional<std::uint32_t> crc,
                        std::uint64_t declared_size)
        : stored_(std::move(stored)), cipher_(std::move(cipher)), decoder_(std::move(decoder)), expected_crc_(crc),
          left_(declared_size) {}

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        if (ended_) return 0;
        ByteReader& top = decoder_ ? *decoder_ : cipher_ ? *cipher_ : *stored_;
        auto n = top.read(into);
        if (!n) return n;
        if (*n > 0) {
            if (*n > left_) {
                ended_ = true;
                return text_fail(ErrorKind::OutOfMemory, text::zip_item_longer_than_stated);
            }
            left_ -= *n;
            crc_ = static_cast<std::uint32_t>(::crc32(crc_, into.data(), static_cast<uInt>(*n)));
            return n;
        }
        ended_ = true;
        if (decoder_) {
            ByteReader& below = cipher_ ? *cipher_ : *stored_;
            std::array<std::uint8_t, 512> scratch{};
            while (true) {
                auto rest = below.read(scratch);
                if (!rest) return rest;
                if (*rest == 0) break;
            }
        }
        if (expected_crc_ && crc_ != *expected_crc_) return text_fail(ErrorKind::InvalidData, text::zip_item_crc_mismatch);
        return 0;
    }

private:
    std::unique_ptr<SourceRangeReader> stored_;
    std::unique_ptr<ByteReader> cipher_;
    std::unique_ptr<ByteReader> decoder_;
    std::optional<std::uint32_t> expected_crc_;
    std::uint32_t crc_ = 0;
    std::uint64_t left_; // bytes the member may still give
    bool ended_ = false;
};

// A Unix host stores a name as the bytes the file system gave it, whatever
// they are, and gives them back the same way; other hosts (DOS, Windows)
// wrote names that are not UTF-8 in code page 437.
std::string member_name(const std::string& raw, std::uint8_t creator) {
    if (creator == unix_host || base::is_valid_utf8(raw)) return raw;
    return cp437_to_utf8(raw);
}

std::unexpected<ZipOpenFailure> open_failure(ZipError error) {
    return std::unexpected(ZipOpenFailure{.password_refused = false, .error = std::move(error)});
}

} // namespace

std::string cp437_to_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) text.push_back(c);
        else base::append_utf8(text, cp437_high[byte - 0x80]);
    }
    return text;
}

std::expected<std::vector<ZipMember>, ZipError> read_zip_directory(ArchiveSource& source, std::uint64_t max_members) {
    auto length = source.length();
    if (!length) return io_failure(length.error());
    auto end = find_end_record(source, *length);
    if (!end) return std::unexpected(end.error());
    auto zip64 = find_zip64_end(source, *end);
    if (!zip64) return std::unexpected(zip64.error());
    const EndRecord record = zip64->value_or(*end);
    // Data put before the archive (a self-extractor) shifts every offset.
    if (record.directory_size > record.at || record.directory_offset > record.at - record.directory_size)
        return invalid(text::zip_central_directory_invalid);
    const std::uint64_t shift = record.at - record.directory_size - record.directory_offset;
    if (record.entries > record.directory_size / central_length) return invalid(text::zip_central_directory_invalid);

    std::vector<ZipMember> members;
    members.reserve(static_cast<std::size_t>(std::min(record.entries, max_members)));
    std::uint64_t at = record.directory_offset + shift;
    const std::uint64_t directory_end = at + record.directory_size;
    std::array<std::uint8_t, central_length> header{};
    std::vector<std::uint8_t> variable;
    for (std::uint64_t i = 0; i < record.entries && members.size() < max_members; ++i) {
        if (at + central_length > directory_end) return invalid(text::zip_central_directory_invalid);
        if (auto read = read_exact_at(source, at, header); !read) return io_failure(read.error());
        if (le32(header, 0) != central_signature) return invalid(text::zip_central_directory_invalid);
        const std::size_t name_length = le16(header, 28);
        const std::size_t extra_length = le16(header, 30);
        const std::size_t comment_length = le16(header, 32);
        if (at + central_length + name_length + extra_length + comment_length > directory_end)
            return invalid(text::zip_central_directory_invalid);
        variable.resize(name_length + extra_length);
        if (auto read = read_exact_at(source, at + central_length, variable); !read) return io_failure(read.error());
        ZipMember member;
        member.raw_name.assign(variable.begin(), variable.begin() + static_cast<std::ptrdiff_t>(name_length));
        member.creator = header[5];
        member.name = member_name(member.raw_name, member.creator);
        member.flags = static_cast<std::uint16_t>(le16(header, 8));
        member.method = static_cast<std::uint16_t>(le16(header, 10));
        member.modified = DosDateTime{.date = static_cast<std::uint16_t>(le16(header, 14)),
                                      .time = static_cast<std::uint16_t>(le16(header, 12))};
        member.crc32 = le32(header, 16);
        member.compressed_size = le32(header, 20);
        member.size = le32(header, 24);
        member.external_attributes = le32(header, 38);
        member.local_header_offset = le32(header, 42);
        auto applied = apply_extra(std::span(variable).subspan(name_length), member, member.size == 0xFFFFFFFF,
                                   member.compressed_size == 0xFFFFFFFF, member.local_header_offset == 0xFFFFFFFF);
        if (!applied) return std::unexpected(applied.error());
        member.local_header_offset += shift;
        members.push_back(std::move(member));
        at += central_length + name_length + extra_length + comment_length;
    }
    return members;
}

MemberInfo zip_member_info(const ZipMember& member) {
    const auto mode = unix_mode(member);
    const bool link = mode && (*mode & 0xA000) == 0xA000;
    return MemberInfo{.modified = zip_member_time(member.modified),
                      .path = member.name,
                      .size = member.size,
                      .is_dir = ends_with_separator(member.raw_name),
                      .is_file = !link && !ends_with_separator(member.raw_name),
                      .encrypted = member.encrypted()};
}

std::expected<std::unique_ptr<ByteReader>, ZipOpenFailure>
open_zip_member(ArchiveSource& source, const ZipMember& member, const std::optional<std::string>& password) {
    std::array<std::uint8_t, local_length> local{};
    if (auto read = read_exact_at(source, member.local_header_offset, local); !read)
        return open_failure(read.error().kind == ErrorKind::UnexpectedEof
                                ? invalid_member(text::zip_item_header_invalid)
                                : ZipError{.kind = ZipError::Kind::Io, .error = read.error()});
    if (le32(local, 0) != local_signature)
        return open_failure(invalid_member(text::zip_item_header_invalid));
    const std::uint64_t data_at = member.local_header_offset + local_length + le16(local, 26) + le16(local, 28);
    auto stored = std::make_unique<SourceRangeReader>(source, data_at, member.compressed_size);

    std::uint16_t method = member.method;
    std::optional<std::uint32_t> crc = member.crc32;
    std::unique_ptr<ByteReader> cipher;
    const bool decrypt = member.encrypted() && password;
    if (decrypt) {
        bool refused = false;
        if (member.method == 99) {
            if (!member.aes) return open_failure(invalid_member(text::zip_aes_info_invalid));
            auto aes = ZipAesReader::open(*stored, member.compressed_size, *password, member.aes->strength, refused);
            if (!aes) return open_failure(invalid_member(aes.error()));
            cipher = std::move(*aes);
            method = member.aes->method;
            if (member.aes->vendor_version == 2) crc.reset();
        } else {
            // With a data descriptor the check byte comes from the time, as the CRC was not known yet.
            const auto check = static_cast<std::uint8_t>((member.flags & 0x08) ? member.modified.time >> 8 : member.crc32 >> 24);
            auto classic = ZipCryptoReader::open(*stored, *password, check, refused);
            if (!classic) return open_failure(invalid_member(classic.error()));
            cipher = std::move(*classic);
        }
        if (refused)
            return std::unexpected(ZipOpenFailure{
                .password_refused = true, .error = invalid_member(FsError::with_message(ErrorKind::InvalidData, "invalid password"))});
    }

    ByteReader& plain = cipher ? *cipher : *stored;
    std::unique_ptr<ByteReader> decoder;
    const std::uint64_t memory_limit = std::uint64_t{262144} * 1024;
    switch (method) {
    case 0: break;
    case 8: decoder = std::make_unique<InflateReader>(plain, InflateReader::Framing::Raw); break;
    case 9: decoder = std::make_unique<Deflate64Reader>(plain); break;
    case 12: decoder = std::make_unique<Bzip2Reader>(plain); break;
    case 93: {
        auto zstd = ZstdReader::open(plain);
        if (!zstd) return open_failure(invalid_member(zstd.error()));
        decoder = std::move(*zstd);
        break;
    }
    case 95: {
        auto xz = LzmaReader::open_xz(plain, memory_limit);
        if (!xz) return open_failure(invalid_member(xz.error()));
        decoder = std::move(*xz);
        break;
    }
    default:
        return open_failure(invalid_member(text::zip_method_unsupported));
    }
    return std::make_unique<CheckedMemberReader>(std::move(stored), std::move(cipher), std::move(decoder), crc,
                                                 member.size);
}

std::expected<ZipArchive, ArchiveError> open_zip_archive(std::string_view path) {
    auto fd = open_archive_file(path);
    if (!fd) return std::unexpected(ArchiveError::from_io(fd.error()));
    ZipArchive archive{.file = std::move(*fd), .source = nullptr, .members = {}};
    archive.source = std::make_unique<FileSource>(archive.file.get());
    auto members = read_zip_directory(*archive.source, ArchiveLimits{}.max_entries + 1);
    if (!members) return std::unexpected(ArchiveError::from_zip(members.error()));
    std::set<std::string_view> names;
    for (const auto& member : *members) names.insert(member.name);
    if (names.size() < members->size()) return std::unexpected(ArchiveError::of(ArchiveError::Kind::OverlappingPaths));
    archive.members = std::move(*members);
    return archive;
}

} // namespace vorna::core
