#include "core/archive/tar_archive.h"
#include "core/text/text_ids.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "base/unique_fd.h"
#include "core/archive/archive_source.h"
#include "core/archive/bzip2_reader.h"
#include "core/archive/decoder_input.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/lzma_reader.h"
#include "core/archive/member_data.h"
#include "core/archive/read_ahead.h"
#include "core/archive/unix_compress.h"
#include "core/archive/zstd_reader.h"

namespace vorna::core {

namespace {

constexpr std::size_t tar_block = 512;
constexpr std::size_t tar_piece = 8192;

FsError tar_invalid(TextId text) { return invalid_data_text(text); }

std::string_view tar_field_text(std::span<const std::uint8_t> field) {
    const auto* begin = reinterpret_cast<const char*>(field.data());
    return {begin, static_cast<std::size_t>(std::find(field.begin(), field.end(), 0) - field.begin())};
}

std::optional<std::uint64_t> parse_octal(std::span<const std::uint8_t> field) {
    std::string_view text = tar_field_text(field);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '7' || value > (std::numeric_limits<std::uint64_t>::max() >> 3)) return std::nullopt;
        value = value << 3 | static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Octal text, or with the top bit of the first byte set a big-endian binary
// number (GNU base-256); negative and overflowing numbers are refused.
std::optional<std::uint64_t> parse_number(std::span<const std::uint8_t> field) {
    if ((field[0] & 0x80) == 0) return parse_octal(field);
    if (field[0] & 0x40) return std::nullopt; // negative
    std::uint64_t value = field[0] & 0x3F;
    for (std::size_t at = 1; at < field.size(); ++at) {
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 8)) return std::nullopt;
        value = value << 8 | field[at];
    }
    return value;
}

std::optional<std::int64_t> parse_time(std::span<const std::uint8_t> field) {
    if (field[0] & 0x80) {
        std::uint64_t value = 0;
        for (std::size_t at = field.size() - 8; at < field.size(); ++at) value = value << 8 | field[at];
        return static_cast<std::int64_t>(value);
    }
    auto value = parse_octal(field);
    if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

bool checksum_matches(std::span<const std::uint8_t, tar_block> block) {
    const auto stored = parse_octal(block.subspan(148, 8));
    if (!stored) return false;
    std::uint64_t unsigned_sum = 0;
    std::int64_t signed_sum = 0;
    for (std::size_t at = 0; at < tar_block; ++at) {
        const std::uint8_t byte = at >= 148 && at < 156 ? ' ' : block[at];
        unsigned_sum += byte;
        signed_sum += static_cast<std::int8_t>(byte);
    }
    return *stored == unsigned_sum || static_cast<std::int64_t>(*stored) == signed_sum;
}

struct PaxValues {
    std::optional<std::string> path;
    std::optional<std::uint64_t> size;
};

// Records of the form "<length> <key>=<value>\n".
FsResult<void> apply_pax_records(std::string_view records, PaxValues& values) {
    while (!records.empty()) {
        const std::size_t space = records.find(' ');
        if (space == std::string_view::npos || space == 0) return fs_fail(tar_invalid(text::tar_extended_header_invalid));
        std::uint64_t length = 0;
        for (char c : records.substr(0, space)) {
            if (c < '0' || c > '9' || length > records.size()) return fs_fail(tar_invalid(text::tar_extended_header_invalid));
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (length <= space + 1 || length > records.size() || records[length - 1] != '\n')
            return fs_fail(tar_invalid(text::tar_extended_header_invalid));
        const std::string_view record = records.substr(space + 1, length - space - 2);
        records.remove_prefix(length);
        const std::size_t equals = record.find('=');
        if (equals == std::string_view::npos) return fs_fail(tar_invalid(text::tar_extended_header_invalid));
        const std::string_view key = record.substr(0, equals);
        const std::string_view value = record.substr(equals + 1);
        if (key == "path") {
            values.path = std::string(value);
        } else if (key == "size") {
            auto size = parse_unsigned(value, 10);
            if (!size) return fs_fail(tar_invalid(text::tar_extended_header_invalid));
            values.size = *size;
        }
    }
    return {};
}

bool is_zero_block(std::span<const std::uint8_t, tar_block> block) {
    return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

std::uint64_t padding_after(std::uint64_t size) { return (tar_block - size % tar_block) % tar_block; }

// Counts every byte taken from the file, and adds it to the caller's counter
// when it has one. Under a decoder that runs ahead, the read-ahead hands the
// count on instead, as the walk comes to the bytes decoded from it.
class CountingReader final : public ByteReader {
public:
    CountingReader(ByteReader& inner, std::shared_ptr<std::atomic<std::uint64_t>> counter)
        : inner_(inner), counter_(std::move(counter)) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        auto n = inner_.read(into);
        if (n) {
            taken_ += *n;
            if (counter_) counter_->fetch_add(*n);
        }
        return n;
    }
    const std::uint64_t& taken() const { return taken_; }

private:
    ByteReader& inner_;
    std::shared_ptr<std::atomic<std::uint64_t>> counter_;
    std::uint64_t taken_ = 0;
};

// A folder name of only "." pieces and separators ("./", ".", "./.").
bool names_the_top(std::string_view path) {
    return !path.empty() && path.find_first_not_of("./") == std::string_view::npos &&
           path.find("..") == std::string_view::npos;
}

// The path keeps its bytes: a name that is not UTF-8 is the name the file
// system had, and two such names stay two members.
MemberInfo member_info_of(const TarHeader& header) {
    return MemberInfo{.modified = header.modified,
                      .path = header.path,
                      .size = header.size,
                      .is_dir = header.type == '5',
                      .is_file = header.type == '0' || header.type == '\0',
                      .encrypted = false};
}

} // namespace

FsResult<bool> TarStream::read_block(std::span<std::uint8_t, tar_block> block) {
    auto got = read_up_to(source_, block);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return false;
    if (*got < block.size()) return fs_fail(unexpected_eof_text(text::tar_header_cut));
    return true;
}

FsResult<void> TarStream::skip(std::uint64_t count) {
    std::array<std::uint8_t, tar_piece> scratch{};
    while (count > 0) {
        auto n = source_.read(std::span(scratch).first(static_cast<std::size_t>(std::min<std::uint64_t>(count, tar_piece))));
        if (!n) {
            if (n.error().kind == ErrorKind::Interrupted) continue;
            return std::unexpected(n.error());
        }
        if (*n == 0) return fs_fail(unexpected_eof_text(text::tar_header_cut));
        count -= *n;
    }
    return {};
}

// The text grows only as bytes arrive, so a huge declared size costs nothing
// until the walk's header limit stops it.
FsResult<std::string> TarStream::read_long_text(std::uint64_t size) {
    std::string text;
    std::array<std::uint8_t, tar_piece> scratch{};
    for (std::uint64_t left = size; left > 0;) {
        auto n = source_.read(std::span(scratch).first(static_cast<std::size_t>(std::min<std::uint64_t>(left, tar_piece))));
        if (!n) {
            if (n.error().kind == ErrorKind::Interrupted) continue;
            return std::unexpected(n.error());
        }
        if (*n == 0) return fs_fail(unexpected_eof_text(text::tar_header_cut));
        text.append(reinterpret_cast<const char*>(scratch.data()), *n);
        left -= *n;
    }
    if (auto skipped = skip(padding_after(size)); !skipped) return std::unexpected(skipped.error());
    return text;
}

FsResult<std::optional<TarHeader>> TarStream::next() {
    if (data_left_ > 0 || padding_ > 0) {
        // Two steps: a size near the largest number would overflow the sum.
        auto skipped = skip(data_left_);
        if (skipped) skipped = skip(padding_);
        data_left_ = padding_ = 0;
        // Data cut short between members: the archive simply ends there.
        if (!skipped) {
            if (skipped.error().kind == ErrorKind::UnexpectedEof) return std::nullopt;
            return std::unexpected(skipped.error());
        }
    }
    std::optional<std::string> long_name;
    PaxValues pax;
    std::array<std::uint8_t, tar_block> block{};
    while (true) {
        auto read = read_block(block);
        if (!read) return std::unexpected(read.error());
        if (!*read || is_zero_block(block)) return std::nullopt;
        if (!checksum_matches(block)) return fs_fail(tar_invalid(text::tar_checksum_mismatch));
        const auto size = parse_number(std::span(block).subspan(124, 12));
        if (!size) return fs_fail(tar_invalid(text::tar_number_invalid));
        const char type = static_cast<char>(block[156]);
        if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
            auto text = read_long_text(*size);
            if (!text) return std::unexpected(text.error());
            if (type == 'L') {
                while (!text->empty() && text->back() == '\0') text->pop_back();
                long_name = std::move(*text);
            } else if (type == 'x') {
                if (auto applied = apply_pax_records(*text, pax); !applied) return std::unexpected(applied.error());
            }
            // Long link names and global headers describe no member of their own.
            continue;
        }
        TarHeader header;
        header.type = type;
        header.size = pax.size.value_or(*size);
        header.modified = parse_time(std::span(block).subspan(136, 12));
        if (const auto mode = parse_number(std::span(block).subspan(100, 8)); mode && *mode <= 0xffffffffu)
            header.mode = static_cast<std::uint32_t>(*mode);
        if (long_name) {
            header.path = std::move(*long_name);
        } else if (pax.path) {
            header.path = std::move(*pax.path);
        } else {
            header.path = std::string(tar_field_text(std::span(block).first(100)));
            const bool ustar = std::memcmp(block.data() + 257, "ustar\0", 6) == 0;
            const std::string_view prefix = tar_field_text(std::span(block).subspan(345, 155));
            if (ustar && !prefix.empty()) header.path = std::string(prefix) + "/" + header.path;
        }
        data_left_ = header.size;
        padding_ = padding_after(header.size);
        return header;
    }
}

FsResult<std::size_t> TarStream::DataReader::read(std::span<std::uint8_t> into) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), tar_.data_left_));
    if (wanted == 0) return 0;
    auto n = tar_.source_.read(into.first(wanted));
    if (!n) return n;
    if (*n == 0) {
        // Cut short: nothing more of this member, and no padding to skip.
        tar_.data_left_ = tar_.padding_ = 0;
        return 0;
    }
    tar_.data_left_ -= *n;
    return n;
}

std::expected<void, ArchiveError> read_tar_archive(std::string_view path, ArchiveFormat format,
                                                   std::shared_ptr<std::atomic<std::uint64_t>> byte_counter,
                                                   const CancelFlag& cancel, const TarStopTest& stop,
                                                   const TarVisitor& visitor) {
    const ArchiveLimits limits;
    LimitState state{.total_count = 0,
                     .phase_count = 0,
                     .phase_limit = std::numeric_limits<std::uint64_t>::max(),
                     .total_limit = limits.tar_total_bytes,
                     .recorded_error = std::nullopt};
    auto fd = open_archive_file(path);
    if (!fd) return std::unexpected(ArchiveError::from_io(fd.error()));
    const ArchiveFormatRow* row = archive_format_row(format);
    if (row == nullptr || row->reader != ArchiveReader::Tar)
        return std::unexpected(ArchiveError::of(ArchiveError::Kind::UnsupportedFormat));

    FileSource file(fd->get());
    SourceRangeReader whole(file, 0, std::numeric_limits<std::uint64_t>::max());
    const bool decoded_ahead = row->compression != TarCompression::None && row->compression != TarCompression::Zstd;
    CountingReader buffered(whole, decoded_ahead ? nullptr : byte_counter);

    const std::uint64_t memory_limit = limits.decoder_memory_kib * 1024;
    std::unique_ptr<ByteReader> layer;
    InflateReader* gzip = nullptr;
    switch (row->compression) {
    case TarCompression::None: break;
    case TarCompression::Gzip: {
        auto inflate = std::make_unique<InflateReader>(buffered, InflateReader::Framing::GzipMembers);
        gzip = inflate.get();
        layer = std::move(inflate);
        break;
    }
    case TarCompression::Bzip2: layer = std::make_unique<Bzip2Reader>(buffered); break;
    case TarCompression::Xz: {
        auto xz = LzmaReader::open_xz(buffered, memory_limit);
        if (!xz) return std::unexpected(ArchiveError::from_read_error(xz.error()));
        layer = std::move(*xz);
        break;
    }
    case TarCompression::Zstd: {
        auto zstd = ZstdReader::open(buffered);
        if (!zstd) return std::unexpected(ArchiveError::unreadable(zstd.error()));
        layer = std::move(*zstd);
        break;
    }
    case TarCompression::Lzma: {
        auto lzma = LzmaReader::open_lzma_alone(buffered, memory_limit);
        if (!lzma) {
            if (lzma.error().kind == ErrorKind::OutOfMemory)
                return std::unexpected(ArchiveError::of(ArchiveError::Kind::SizeLimit));
            return std::unexpected(ArchiveError::unreadable(lzma.error()));
        }
        layer = std::move(*lzma);
        break;
    }
    case TarCompression::UnixCompress: {
        auto lzw = LzwReader::open(buffered);
        if (!lzw) return std::unexpected(ArchiveError::unreadable(lzw.error()));
        layer = std::move(*lzw);
        break;
    }
    }
    // The slower decoders run ahead of the walk, which otherwise waits for
    // them between the writes of the member data it hands out. Zstandard
    // decodes faster than the files are written: running ahead would only
    // copy every byte once more.
    std::optional<ReadAheadReader> ahead;
    if (decoded_ahead) {
        ReadAheadReader::InputCount input{.used = &buffered.taken(), .counter = std::move(byte_counter)};
        if (gzip) ahead.emplace(*gzip, std::move(input));
        else ahead.emplace(*layer, std::move(input));
    }
    ByteReader& decoded = ahead ? static_cast<ByteReader&>(*ahead) : layer ? *layer : buffered;
    LimitedReader limited(decoded, state, cancel);
    TarStream tar(limited);

    if (cancel && cancel->load()) return std::unexpected(ArchiveError::of(ArchiveError::Kind::Cancelled));
    std::array<std::uint8_t, tar_piece> drain{};
    // Members are numbered as the visitor meets them: the top folder is none.
    for (std::uint64_t index = 0;;) {
        if (stop && stop()) return {};
        state.phase_count = 0;
        state.phase_limit = limits.tar_header_bytes;
        auto header = tar.next();
        if (!header) return std::unexpected(state.take_limit_error(header.error()));
        if (!*header) return {};
        state.phase_limit = std::numeric_limits<std::uint64_t>::max();
        const MemberInfo member = member_info_of(**header);
        // "./", which `tar -c .` writes first, is the archive's own top:
        // there is nothing to list or make for it, and nothing unsafe.
        if (!(member.is_dir && names_the_top(member.path))) {
            if (auto visited = visitor(index, member, tar.data(), state); !visited) return visited;
            ++index;
        }
        while (true) {
            auto n = tar.data().read(drain);
            if (!n) {
                if (n.error().kind == ErrorKind::Interrupted) continue;
                return std::unexpected(state.take_limit_error(n.error()));
            }
            if (*n == 0) break;
        }
        if (cancel && cancel->load()) return std::unexpected(ArchiveError::of(ArchiveError::Kind::Cancelled));
    }
}

} // namespace vorna::core
