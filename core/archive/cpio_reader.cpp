// cpio archives in the old binary (either byte order), odc, newc and crc
// variants. Hard links that carry no data of their own share the data of the
// link that does.
#include <array>
#include <limits>
#include <map>

#include "core/text/text_ids.h"
#include "base/utf8.h"
#include "core/archive/byte_fields.h"
#include "core/archive/legacy_archive.h"

namespace vorna::core {

namespace {

constexpr std::uint64_t max_cpio_name_size = 4096;
constexpr std::string_view trailer = "TRAILER!!!";

enum class Variant { BinaryLittle, BinaryBig, Odc, Newc };

struct Header {
    std::uint64_t length = 0;    // bytes before the name
    std::uint64_t alignment = 1; // of the name's end and the data's end
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t mode = 0;
    std::uint64_t links = 0;
    std::uint64_t modified = 0;
    std::uint64_t name_size = 0;
    std::uint64_t file_size = 0;
};

std::optional<Variant> variant_of(const std::array<std::uint8_t, 6>& magic) {
    if (magic[0] == 0xC7 && magic[1] == 0x71) return Variant::BinaryLittle;
    if (magic[0] == 0x71 && magic[1] == 0xC7) return Variant::BinaryBig;
    const std::string_view text(reinterpret_cast<const char*>(magic.data()), magic.size());
    if (text == "070707") return Variant::Odc;
    if (text == "070701" || text == "070702") return Variant::Newc;
    return std::nullopt;
}

std::uint64_t round_up(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

FsResult<Header> read_header(ArchiveSource& source, std::uint64_t at, Variant variant) {
    Header h;
    if (variant == Variant::BinaryLittle || variant == Variant::BinaryBig) {
        std::array<std::uint8_t, 26> bytes{};
        if (auto read = read_exact_at(source, at, bytes); !read) return std::unexpected(read.error());
        const bool little = variant == Variant::BinaryLittle;
        auto word = [&](std::size_t offset) -> std::uint64_t {
            return little ? le16(bytes, offset) : be16(bytes, offset);
        };
        // Four-byte values are two words, the more significant one first.
        auto pair = [&](std::size_t offset) { return (word(offset) << 16) | word(offset + 2); };
        h = Header{.length = 26, .alignment = 2, .device = word(2), .inode = word(4), .mode = word(6),
                   .links = word(12), .modified = pair(16), .name_size = word(20), .file_size = pair(22)};
        return h;
    }
    const bool odc = variant == Variant::Odc;
    std::array<std::uint8_t, 110> bytes{};
    const std::size_t length = odc ? 76 : 110;
    if (auto read = read_exact_at(source, at, std::span(bytes).first(length)); !read)
        return std::unexpected(read.error());
    const std::span<const std::uint8_t> all(bytes);
    std::optional<FsError> failure;
    auto field = [&](std::size_t offset, std::size_t width) -> std::uint64_t {
        auto value = odc ? parse_cpio_octal(all.subspan(offset, width)) : parse_cpio_hex(all.subspan(offset, 8));
        if (!value) {
            if (!failure) failure = value.error();
            return 0;
        }
        return *value;
    };
    if (odc) {
        h = Header{.length = 76, .alignment = 1, .device = field(6, 6), .inode = field(12, 6), .mode = field(18, 6),
                   .links = field(36, 6), .modified = field(48, 11), .name_size = field(59, 6),
                   .file_size = field(65, 11)};
    } else {
        const std::uint64_t inode = field(6, 8), mode = field(14, 8), links = field(38, 8), modified = field(46, 8),
                            file_size = field(54, 8), major = field(62, 8), minor = field(70, 8),
                            name_size = field(94, 8);
        h = Header{.length = 110, .alignment = 4, .device = (major << 32) + minor, .inode = inode, .mode = mode,
                   .links = links, .modified = modified, .name_size = name_size, .file_size = file_size};
    }
    if (failure) return fs_fail(std::move(*failure));
    return h;
}

struct LinkInfo {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
};

void share_hard_link_data(std::vector<LegacyMember>& members, const std::vector<LinkInfo>& links) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> carrier;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (links[i].links > 1 && members[i].is_file && members[i].data_length != 0)
            carrier[{links[i].device, links[i].inode}] = i;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (links[i].links <= 1 || !members[i].is_file || members[i].data_length != 0) continue;
        const auto found = carrier.find({links[i].device, links[i].inode});
        if (found == carrier.end()) continue;
        const LegacyMember& source = members[found->second];
        members[i].data_offset = source.data_offset;
        members[i].data_length = source.data_length;
        members[i].size = source.size;
    }
}

FsResult<std::uint64_t> parse_field(std::span<const std::uint8_t> field, unsigned base) {
    const std::string_view text(reinterpret_cast<const char*>(field.data()), field.size());
    if (base::is_valid_utf8(text)) {
        if (auto value = parse_unsigned(text, base)) return *value;
    }
    return fs_fail(invalid_data_text(text::cpio_header_invalid));
}

} // namespace

FsResult<std::uint64_t> parse_cpio_hex(std::span<const std::uint8_t> field) { return parse_field(field, 16); }
FsResult<std::uint64_t> parse_cpio_octal(std::span<const std::uint8_t> field) { return parse_field(field, 8); }

FsResult<std::vector<LegacyMember>> read_cpio_archive(ArchiveSource& source) {
    const auto length = source.length();
    if (!length) return std::unexpected(length.error());
    const std::uint64_t file_length = *length;
    if (file_length < 6) return fs_fail(invalid_data_text(text::cpio_trailer_missing));

    std::vector<LegacyMember> members;
    std::vector<LinkInfo> links;
    std::uint64_t at = 0;
    while (true) {
        std::array<std::uint8_t, 6> magic{};
        if (auto read = read_exact_at(source, at, magic); !read) return std::unexpected(read.error());
        const auto variant = variant_of(magic);
        if (!variant) return fs_fail(invalid_data_text(text::cpio_not_an_archive));
        auto header = read_header(source, at, *variant);
        if (!header) return std::unexpected(header.error());
        const Header& h = *header;
        if (h.name_size < 1 || h.name_size > max_cpio_name_size) return fs_fail(invalid_data_text(text::cpio_name_size_invalid));
        // at never passes the file's length, so these sums cannot wrap.
        if (at + h.length + h.name_size > file_length) return fs_fail(unexpected_eof_text(text::cpio_entry_cut));

        std::string raw_name(h.name_size, '\0');
        if (auto read = read_exact_at(source, at + h.length,
                                      {reinterpret_cast<std::uint8_t*>(raw_name.data()), raw_name.size()});
            !read)
            return std::unexpected(read.error());
        // The name's bytes as they are: one that is not UTF-8 stays itself.
        std::string name = raw_name.substr(0, raw_name.find('\0'));
        const std::uint64_t data = at + round_up(h.length + h.name_size, h.alignment);
        if (name == trailer) break;

        if (h.file_size > std::numeric_limits<std::uint64_t>::max() - data)
            return fs_fail(invalid_data_text(text::cpio_size_invalid));
        const std::uint64_t end = data + h.file_size;
        if (end > file_length) return fs_fail(unexpected_eof_text(text::cpio_member_cut));

        std::string_view path = name;
        while (path.starts_with("./")) path.remove_prefix(2);
        if (!path.empty() && path != ".") {
            const std::uint64_t type = h.mode & 0xF000;
            members.push_back(LegacyMember{.modified = static_cast<std::int64_t>(h.modified),
                                           .path = std::string(path),
                                           .data_offset = data,
                                           .data_length = h.file_size,
                                           .size = type == 0x4000 ? 0 : h.file_size,
                                           .is_dir = type == 0x4000,
                                           .is_file = type == 0x8000,
                                           .encoding = MemberEncoding::Stored});
            links.push_back(LinkInfo{.device = h.device, .inode = h.inode, .links = h.links});
            if (members.size() > max_legacy_members) return fs_fail(invalid_data_text(text::archive_too_many_members));
        }

        at += round_up(end - at, h.alignment);
        if (at > file_length || file_length - at < 6) return fs_fail(invalid_data_text(text::cpio_trailer_missing));
    }
    share_hard_link_data(members, links);
    return members;
}

} // namespace vorna::core
