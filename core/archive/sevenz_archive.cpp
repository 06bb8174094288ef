#include "core/archive/sevenz_archive.h"
#include "core/text/text_ids.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/utf8.h"
#include "core/archive/byte_fields.h"
#include "core/archive/member_data.h"

namespace vorna::core {

namespace {

using Error = SevenZipError;

enum Property : std::uint8_t {
    End = 0x00, Header = 0x01, ArchiveProperties = 0x02, AdditionalStreams = 0x03, MainStreams = 0x04,
    FilesInfo = 0x05, PackInfo = 0x06, UnpackInfo = 0x07, SubStreamsInfo = 0x08, Size = 0x09, Crc = 0x0A,
    Folder = 0x0B, CodersUnpackSize = 0x0C, NumUnpackStream = 0x0D, EmptyStream = 0x0E, EmptyFile = 0x0F,
    Anti = 0x10, Name = 0x11, MTime = 0x14, WinAttributes = 0x15, EncodedHeader = 0x17, Dummy = 0x19,
};

std::unexpected<Error> broken(FsError why) { return std::unexpected(Error{.kind = Error::Kind::Other, .error = std::move(why)}); }

std::unexpected<Error> broken(TextId why = text::sevenz_header_invalid) {
    return broken(text_error(ErrorKind::InvalidData, why));
}

std::unexpected<Error> io_error(const FsError& error) {
    if (error.kind == ErrorKind::UnexpectedEof) return broken();
    return std::unexpected(Error{.kind = Error::Kind::Io, .error = error});
}

// Bounds-checked reading of header bytes.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t left() const { return bytes_.size() - at_; }

    std::expected<std::uint8_t, Error> byte() {
        if (at_ >= bytes_.size()) return broken();
        return bytes_[at_++];
    }
    std::expected<std::uint64_t, Error> number() {
        auto first = byte();
        if (!first) return first;
        std::uint64_t value = 0;
        unsigned mask = 0x80;
        for (unsigned i = 0; i < 8; ++i, mask >>= 1) {
            if ((*first & mask) == 0) return value | (std::uint64_t(*first & (mask - 1)) << (8 * i));
            auto next = byte();
            if (!next) return next;
            value |= std::uint64_t{*next} << (8 * i);
        }
        return value;
    }
    // A count that must fit in what is left of the header, one byte or more each.
    std::expected<std::uint64_t, Error> count() {
        auto n = number();
        if (n && *n > left()) return broken();
        return n;
    }
    std::expected<std::uint32_t, Error> u32() {
        if (left() < 4) return broken();
        const std::uint32_t value = le32(bytes_, at_);
        at_ += 4;
        return value;
    }
    std::expected<std::uint64_t, Error> u64() {
        auto low = u32();
        if (!low) return low;
        auto high = u32();
        if (!high) return high;
        return std::uint64_t{*low} | (std::uint64_t{*high} << 32);
    }
    std::expected<std::span<const std::uint8_t>, Error> take(std::uint64_t n) {
        if (n > left()) return broken();
        auto span = bytes_.subspan(at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return span;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

#define SEVENZ_TRY(var, expr)                                                                                          \
    auto var = (expr);                                                                                                 \
    if (!var) return std::unexpected(var.error())

std::expected<std::vector<bool>, Error> bit_vector(Cursor& cursor, std::uint64_t count) {
    std::vector<bool> bits(static_cast<std::size_t>(count));
    std::uint8_t current = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i % 8 == 0) {
            SEVENZ_TRY(b, cursor.byte());
            current = *b;
        }
        bits[static_cast<std::size_t>(i)] = (current & (0x80 >> (i % 8))) != 0;
    }
    return bits;
}

// "All defined" byte, else a bit vector.
std::expected<std::vector<bool>, Error> defined_vector(Cursor& cursor, std::uint64_t count) {
    SEVENZ_TRY(all, cursor.byte());
    if (*all) return std::vector<bool>(static_cast<std::size_t>(count), true);
    return bit_vector(cursor, count);
}

std::expected<std::vector<std::optional<std::uint32_t>>, Error> digests(Cursor& cursor, std::uint64_t count) {
    SEVENZ_TRY(defined, defined_vector(cursor, count));
    std::vector<std::optional<std::uint32_t>> crcs(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < crcs.size(); ++i) {
        if (!(*defined)[i]) continue;
        SEVENZ_TRY(crc, cursor.u32());
        crcs[i] = *crc;
    }
    return crcs;
}

struct Streams {
    std::uint64_t pack_position = 0;
    std::vector<std::uint64_t> pack_sizes;
    std::vector<SevenZipFolder> folders;
    std::vector<std::uint64_t> substream_sizes;
    std::vector<std::optional<std::uint32_t>> substream_crcs;
};

std::expected<SevenZipFolder, Error> read_folder(Cursor& cursor) {
    SevenZipFolder folder;
    SEVENZ_TRY(coders, cursor.count());
    if (*coders == 0 || *coders > 64) return broken();
    std::uint64_t ins = 0;
    std::uint64_t outs = 0;
    for (std::uint64_t i = 0; i < *coders; ++i) {
        SEVENZ_TRY(flags, cursor.byte());
        SevenZipCoder coder;
        SEVENZ_TRY(id, cursor.take(*flags & 0x0F));
        coder.id.assign(id->begin(), id->end());
        if (*flags & 0x10) {
            SEVENZ_TRY(in, cursor.number());
            SEVENZ_TRY(out, cursor.number());
            if (*in > 64 || *out > 64) return broken();
            coder.in_streams = *in;
            coder.out_streams = *out;
        }
        if (*flags & 0x20) {
            SEVENZ_TRY(size, cursor.number());
            SEVENZ_TRY(properties, cursor.take(*size));
            coder.properties.assign(properties->begin(), properties->end());
        }
        if (*flags & 0x80) return broken();
        ins += coder.in_streams;
        outs += coder.out_streams;
        folder.coders.push_back(std::move(coder));
    }
    if (outs == 0 || ins < outs - 1) return broken();
    for (std::uint64_t i = 0; i + 1 < outs; ++i) {
        SEVENZ_TRY(in, cursor.number());
        SEVENZ_TRY(out, cursor.number());
        if (*in >= ins || *out >= outs) return broken();
        folder.bind_pairs.emplace_back(*in, *out);
    }
    const std::uint64_t packed = ins - (outs - 1);
    if (packed == 1) {
        for (std::uint64_t in = 0; in < ins; ++in) {
            bool bound = false;
            for (const auto& pair : folder.bind_pairs) bound = bound || pair.first == in;
            if (!bound) {
                folder.packed_streams.push_back(in);
                break;
            }
        }
        if (folder.packed_streams.empty()) return broken();
    } else {
        for (std::uint64_t i = 0; i < packed; ++i) {
            SEVENZ_TRY(in, cursor.number());
            if (*in >= ins) return broken();
            folder.packed_streams.push_back(*in);
        }
    }
    folder.unpack_sizes.resize(static_cast<std::size_t>(outs));
    return folder;
}

std::expected<Streams, Error> read_streams(Cursor& cursor) {
    Streams streams;
    SEVENZ_TRY(id, cursor.byte());
    if (*id == PackInfo) {
        SEVENZ_TRY(position, cursor.number());
        SEVENZ_TRY(count, cursor.count());
        streams.pack_position = *position;
        streams.pack_sizes.resize(static_cast<std::size_t>(*count));
        while (true) {
            SEVENZ_TRY(property, cursor.byte());
            if (*property == End) break;
            if (*property == Size) {
                for (auto& size : streams.pack_sizes) {
                    SEVENZ_TRY(value, cursor.number());
                    size = *value;
                }
            } else if (*property == Crc) {
                SEVENZ_TRY(ignored, digests(cursor, *count));
            } else {
                return broken();
            }
        }
        id = cursor.byte();
        if (!id) return std::unexpected(id.error());
    }
    if (*id == UnpackInfo) {
        SEVENZ_TRY(folder_id, cursor.byte());
        if (*folder_id != Folder) return broken();
        SEVENZ_TRY(count, cursor.count());
        SEVENZ_TRY(external, cursor.byte());
        if (*external != 0) return broken();
        std::uint64_t next_pack = 0;
        for (std::uint64_t i = 0; i < *count; ++i) {
            SEVENZ_TRY(folder, read_folder(cursor));
            folder->first_pack_stream = next_pack;
            next_pack += folder->packed_streams.size();
            streams.folders.push_back(std::move(*folder));
        }
        if (next_pack > streams.pack_sizes.size()) return broken();
        SEVENZ_TRY(sizes_id, cursor.byte());
        if (*sizes_id != CodersUnpackSize) return broken();
        for (auto& folder : streams.folders)
            for (auto& size : folder.unpack_sizes) {
                SEVENZ_TRY(value, cursor.number());
                size = *value;
            }
        while (true) {
            SEVENZ_TRY(property, cursor.byte());
            if (*property == End) break;
            if (*property != Crc) return broken();
            SEVENZ_TRY(crcs, digests(cursor, streams.folders.size()));
            for (std::size_t i = 0; i < crcs->size(); ++i) streams.folders[i].crc = (*crcs)[i];
        }
        id = cursor.byte();
        if (!id) return std::unexpected(id.error());
    }
    bool sizes_read = false;
    if (*id == SubStreamsInfo) {
        SEVENZ_TRY(property, cursor.byte());
        std::uint64_t total = 0;
        if (*property == NumUnpackStream) {
            for (auto& folder : streams.folders) {
                SEVENZ_TRY(n, cursor.count());
                folder.substreams = *n;
                total += *n;
                if (total > cursor.left() + streams.folders.size()) return broken();
            }
            property = cursor.byte();
            if (!property) return std::unexpected(property.error());
        }
        if (*property == Size) sizes_read = true;
        for (const auto& folder : streams.folders) {
            if (folder.substreams == 0) continue;
            std::uint64_t sum = 0;
            for (std::uint64_t i = 0; i + 1 < folder.substreams; ++i) {
                std::uint64_t size = 0;
                if (*property == Size) {
                    SEVENZ_TRY(value, cursor.number());
                    size = *value;
                }
                if (size > folder.unpack_size() - sum) return broken();
                sum += size;
                streams.substream_sizes.push_back(size);
            }
            streams.substream_sizes.push_back(folder.unpack_size() - sum);
        }
        if (*property == Size) {
            property = cursor.byte();
            if (!property) return std::unexpected(property.error());
        }
        // CRCs of the streams whose block does not already give one.
        std::uint64_t unknown = 0;
        for (const auto& folder : streams.folders)
            if (!(folder.substreams == 1 && folder.crc)) unknown += folder.substreams;
        std::vector<std::optional<std::uint32_t>> listed;
        while (*property != End) {
            if (*property != Crc) return broken();
            SEVENZ_TRY(crcs, digests(cursor, unknown));
            listed = std::move(*crcs);
            property = cursor.byte();
            if (!property) return std::unexpected(property.error());
        }
        std::size_t next = 0;
        for (const auto& folder : streams.folders) {
            if (folder.substreams == 1 && folder.crc) {
                streams.substream_crcs.push_back(folder.crc);
                continue;
            }
            for (std::uint64_t i = 0; i < folder.substreams; ++i)
                streams.substream_crcs.push_back(next < listed.size() ? listed[next++] : std::nullopt);
        }
        id = cursor.byte();
        if (!id) return std::unexpected(id.error());
    }
    if (!sizes_read && streams.substream_sizes.empty()) {
        for (const auto& folder : streams.folders) {
            streams.substream_sizes.push_back(folder.unpack_size());
            streams.substream_crcs.push_back(folder.crc);
        }
    }
    if (*id != End) return broken();
    return streams;
}

// UTF-16 little-endian; an unpaired surrogate (Windows allows one in a
// name) is kept, not replaced, so two such names stay two.
std::string utf16_name(std::span<const std::uint8_t> bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(le16(bytes, 2 * i));
    return base::utf8_of_utf16(units);
}

std::expected<std::vector<SevenZipFile>, Error> read_files(Cursor& cursor) {
    SEVENZ_TRY(count, cursor.count());
    std::vector<SevenZipFile> files(static_cast<std::size_t>(*count));
    std::vector<bool> empty_stream(files.size(), false);
    std::vector<bool> empty_file;
    std::vector<bool> anti;
    while (true) {
        SEVENZ_TRY(property, cursor.byte());
        if (*property == End) break;
        SEVENZ_TRY(size, cursor.number());
        SEVENZ_TRY(body, cursor.take(*size));
        Cursor data(*body);
        const std::uint64_t empties = static_cast<std::uint64_t>(std::count(empty_stream.begin(), empty_stream.end(), true));
        switch (*property) {
        case EmptyStream: {
            SEVENZ_TRY(bits, bit_vector(data, files.size()));
            empty_stream = std::move(*bits);
            break;
        }
        case EmptyFile: {
            SEVENZ_TRY(bits, bit_vector(data, empties));
            empty_file = std::move(*bits);
            break;
        }
        case Anti: {
            SEVENZ_TRY(bits, bit_vector(data, empties));
            anti = std::move(*bits);
            break;
        }
        case Name: {
            SEVENZ_TRY(external, data.byte());
            if (*external != 0) return broken();
            for (auto& file : files) {
                std::vector<std::uint8_t> units;
                while (true) {
                    SEVENZ_TRY(low, data.byte());
                    SEVENZ_TRY(high, data.byte());
                    if (*low == 0 && *high == 0) break;
                    units.push_back(*low);
                    units.push_back(*high);
                }
                file.name = utf16_name(units);
            }
            break;
        }
        case MTime: {
            SEVENZ_TRY(defined, defined_vector(data, files.size()));
            SEVENZ_TRY(external, data.byte());
            if (*external != 0) return broken();
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (!(*defined)[i]) continue;
                SEVENZ_TRY(time, data.u64());
                files[i].modified = *time;
            }
            break;
        }
        case WinAttributes: {
            SEVENZ_TRY(defined, defined_vector(data, files.size()));
            SEVENZ_TRY(external, data.byte());
            if (*external != 0) return broken();
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (!(*defined)[i]) continue;
                SEVENZ_TRY(attributes, data.u32());
                files[i].attributes = *attributes;
            }
            break;
        }
        default: break; // times we do not show, padding
        }
    }
    std::size_t empty_index = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SevenZipFile& file = files[i];
        file.has_stream = !empty_stream[i];
        if (!file.has_stream) {
            const bool is_empty_file = empty_index < empty_file.size() && empty_file[empty_index];
            file.is_anti = empty_index < anti.size() && anti[empty_index];
            file.is_dir = !is_empty_file;
            ++empty_index;
        }
    }
    return files;
}

std::expected<std::vector<std::uint8_t>, Error> decode_header(ArchiveSource& source, const SevenZipArchive& streams,
                                                             const std::optional<std::string>& password) {
    if (streams.folders.empty()) return broken();
    const SevenZipFolder& folder = streams.folders[0];
    if (folder.unpack_size() > sevenz_header_limit) return broken(text::sevenz_header_too_large);
    auto block = SevenZipBlockReader::open(source, streams, 0, password);
    if (!block) return std::unexpected(block.error());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(folder.unpack_size()));
    std::size_t got = 0;
    while (got < bytes.size()) {
        auto n = (*block)->read(std::span(bytes).subspan(got));
        if (!n || *n == 0) {
            if (folder.encrypted()) return std::unexpected(Error{.kind = Error::Kind::MaybeBadPassword, .error = {}});
            if (!n && n.error().kind == ErrorKind::OutOfMemory)
                return std::unexpected(Error{.kind = Error::Kind::MemoryLimit, .error = {}});
            return n ? broken() : broken(n.error());
        }
        got += *n;
    }
    if (folder.crc && *folder.crc != ::crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))) {
        if (folder.encrypted()) return std::unexpected(Error{.kind = Error::Kind::MaybeBadPassword, .error = {}});
        return broken(text::sevenz_item_crc_mismatch);
    }
    return bytes;
}

std::expected<void, Error> place_streams(SevenZipArchive& archive, const Streams& streams, std::uint64_t length) {
    archive.folders = streams.folders;
    archive.pack_sizes = streams.pack_sizes;
    std::uint64_t at = 32 + streams.pack_position;
    if (streams.pack_position > length) return broken();
    for (std::uint64_t size : streams.pack_sizes) {
        if (size > length || at > length - size) return broken();
        archive.pack_offsets.push_back(at);
        at += size;
    }
    return {};
}

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

} // namespace

bool SevenZipFolder::encrypted() const {
    for (const auto& coder : coders)
        if (std::ranges::equal(coder.id, sevenz_method::aes)) return true;
    return false;
}

std::uint64_t SevenZipFolder::unpack_size() const {
    for (std::size_t out = 0; out < unpack_sizes.size(); ++out) {
        bool bound = false;
        for (const auto& pair : bind_pairs) bound = bound || pair.second == out;
        if (!bound) return unpack_sizes[out];
    }
    return 0;
}

std::expected<SevenZipArchive, SevenZipError> read_sevenz_archive(ArchiveSource& source,
                                                                  const std::optional<std::string>& password) {
    auto length = source.length();
    if (!length) return io_error(length.error());
    std::array<std::uint8_t, 32> start{};
    if (auto read = read_exact_at(source, 0, start); !read) return broken(text::sevenz_signature_missing);
    static constexpr std::uint8_t signature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    if (std::memcmp(start.data(), signature, 6) != 0) return broken(text::sevenz_signature_missing);
    if (crc_of(std::span(start).subspan(12, 20)) != le32(start, 8)) return broken();
    const std::uint64_t next_offset = le64(start, 12);
    const std::uint64_t next_size = le64(start, 20);
    if (next_size > sevenz_header_limit) return broken(text::sevenz_header_too_large);
    if (next_offset > *length || 32 + next_offset + next_size > *length) return broken();
    SevenZipArchive archive;
    if (next_size == 0) return archive; // an empty archive
    std::vector<std::uint8_t> header(static_cast<std::size_t>(next_size));
    if (auto read = read_exact_at(source, 32 + next_offset, header); !read) return io_error(read.error());
    if (crc_of(header) != le32(start, 28)) return broken();

    for (int rounds = 0; rounds < 4; ++rounds) {
        Cursor cursor(header);
        SEVENZ_TRY(id, cursor.byte());
        if (*id == EncodedHeader) {
            SEVENZ_TRY(streams, read_streams(cursor));
            SevenZipArchive packed;
            if (auto placed = place_streams(packed, *streams, *length); !placed) return std::unexpected(placed.error());
            SEVENZ_TRY(decoded, decode_header(source, packed, password));
            header = std::move(*decoded);
            continue;
        }
        if (*id != Header) return broken();
        SEVENZ_TRY(property, cursor.byte());
        if (*property == ArchiveProperties) {
            while (true) {
                SEVENZ_TRY(type, cursor.byte());
                if (*type == End) break;
                SEVENZ_TRY(size, cursor.number());
                SEVENZ_TRY(skipped, cursor.take(*size));
            }
            property = cursor.byte();
            if (!property) return std::unexpected(property.error());
        }
        if (*property == AdditionalStreams) return broken();
        Streams streams;
        if (*property == MainStreams) {
            SEVENZ_TRY(main, read_streams(cursor));
            streams = std::move(*main);
            property = cursor.byte();
            if (!property) return std::unexpected(property.error());
        }
        if (auto placed = place_streams(archive, streams, *length); !placed) return std::unexpected(placed.error());
        if (*property == FilesInfo) {
            SEVENZ_TRY(files, read_files(cursor));
            archive.files = std::move(*files);
            property = cursor.byte();
            if (!property) return std::unexpected(property.error());
        }
        if (*property != End) return broken();
        // Files with data take the blocks' streams in order.
        std::size_t folder = 0;
        std::uint64_t used_in_folder = 0;
        std::size_t stream = 0;
        for (auto& file : archive.files) {
            if (!file.has_stream) continue;
            while (folder < archive.folders.size() && used_in_folder >= archive.folders[folder].substreams) {
                ++folder;
                used_in_folder = 0;
            }
            if (folder >= archive.folders.size() || stream >= streams.substream_sizes.size()) return broken();
            file.folder = folder;
            file.size = streams.substream_sizes[stream];
            file.crc = stream < streams.substream_crcs.size() ? streams.substream_crcs[stream] : std::nullopt;
            ++stream;
            ++used_in_folder;
        }
        return archive;
    }
    return broken();
}

MemberInfo sevenz_member_info(const SevenZipArchive& archive, const SevenZipFile& file) {
    constexpr std::uint64_t unix_epoch_filetime = 116444736000000000;
    std::optional<std::int64_t> modified;
    if (file.modified && *file.modified >= unix_epoch_filetime)
        modified = static_cast<std::int64_t>(*file.modified / 10000000 - 11644473600);
    const bool link = file.attributes && (*file.attributes & 0xF0008000) == 0xA0008000;
    const bool encrypted = file.folder && archive.folders[*file.folder].encrypted();
    return MemberInfo{.modified = modified,
                      .path = file.name,
                      .size = file.size,
                      .is_dir = file.is_dir,
                      .is_file = !file.is_dir && !link,
                      .encrypted = encrypted};
}

std::expected<std::unique_ptr<SevenZipBlockReader>, SevenZipError>
SevenZipBlockReader::open(ArchiveSource& source, const SevenZipArchive& archive, std::size_t index,
                          const std::optional<std::string>& password) {
    if (index >= archive.folders.size()) return broken(text::sevenz_block_info_invalid);
    const SevenZipFolder& folder = archive.folders[index];
    // Single-stream coders only: follow the chain from the block's output to its packed stream.
    std::vector<SevenZipChain::Link> chain;
    std::uint64_t out = 0;
    for (; out < folder.unpack_sizes.size(); ++out) {
        bool bound = false;
        for (const auto& pair : folder.bind_pairs) bound = bound || pair.second == out;
        if (!bound) break;
    }
    std::optional<std::uint64_t> packed_position;
    for (std::size_t steps = 0; steps <= folder.coders.size() && !packed_position; ++steps) {
        std::uint64_t first_out = 0;
        std::uint64_t first_in = 0;
        std::size_t coder = 0;
        for (; coder < folder.coders.size(); ++coder) {
            if (out < first_out + folder.coders[coder].out_streams) break;
            first_out += folder.coders[coder].out_streams;
            first_in += folder.coders[coder].in_streams;
        }
        if (coder == folder.coders.size()) return broken(text::sevenz_block_info_invalid);
        const SevenZipCoder& c = folder.coders[coder];
        if (c.in_streams != 1 || c.out_streams != 1)
            return broken(text::sevenz_method_unsupported);
        chain.push_back({.coder = &c, .unpack_size = folder.unpack_sizes[static_cast<std::size_t>(out)]});
        std::optional<std::uint64_t> next_out;
        for (const auto& pair : folder.bind_pairs)
            if (pair.first == first_in) next_out = pair.second;
        if (next_out) {
            out = *next_out;
            continue;
        }
        for (std::size_t i = 0; i < folder.packed_streams.size(); ++i)
            if (folder.packed_streams[i] == first_in) packed_position = i;
        if (!packed_position) return broken(text::sevenz_block_info_invalid);
    }
    if (!packed_position) return broken(text::sevenz_block_info_invalid);
    const std::uint64_t pack_index = folder.first_pack_stream + *packed_position;
    if (pack_index >= archive.pack_offsets.size()) return broken(text::sevenz_block_info_invalid);

    std::unique_ptr<SevenZipBlockReader> reader(new SevenZipBlockReader());
    reader->keep_.push_back(
        std::make_unique<SourceRangeReader>(source, archive.pack_offsets[pack_index], archive.pack_sizes[pack_index]));
    auto top = SevenZipChain::open(*reader->keep_.back(), chain, password, sevenz_memory_limit, reader->keep_);
    if (!top) {
        switch (top.error().kind) {
        case SevenZipCodecFailure::Kind::PasswordRequired:
            return std::unexpected(Error{.kind = Error::Kind::PasswordRequired, .error = {}});
        case SevenZipCodecFailure::Kind::MemoryLimit:
            return std::unexpected(Error{.kind = Error::Kind::MemoryLimit, .error = {}});
        default: return broken(top.error().error);
        }
    }
    reader->top_ = std::move(*top);
    return reader;
}

} // namespace vorna::core
