#include "core/archive/iso_reader.h"
#include "core/text/text_ids.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/utf8.h"
#include "core/archive/byte_fields.h"
#include "core/archive/legacy_archive.h"
#include "core/archive/member_time.h"

namespace vorna::core {

namespace {

constexpr std::uint64_t first_descriptor = 0x8000;
constexpr std::uint64_t descriptor_end = 0x20000;
constexpr std::uint32_t max_depth = 64;
constexpr std::uint64_t max_folder_bytes = 0x4000000; // 64 MiB
constexpr std::size_t min_record = 34;

struct Descriptor {
    std::uint64_t root_extent = 0;
    std::uint64_t root_length = 0;
    bool joliet = false; // names are UCS-2
};

struct WorkItem {
    std::string path;
    std::uint64_t extent = 0;
    std::optional<std::uint64_t> length; // none for a relocated folder: its own "." record says
    std::uint32_t depth = 0;
    std::optional<std::size_t> member; // the folder's own member; none for the root
};

FsResult<std::vector<std::uint8_t>> read_block(ArchiveSource& source, std::uint64_t offset, std::uint64_t length) {
    std::vector<std::uint8_t> bytes(length, 0);
    if (auto read = read_exact_at(source, offset, bytes); !read) return std::unexpected(read.error());
    return bytes;
}

// UCS-2 as the image holds it, big-endian; an unpaired surrogate (a name
// from a file system that allows one) is kept, not replaced.
std::string joliet_name(std::span<const std::uint8_t> id) {
    std::u16string units(id.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(be16(id, 2 * i));
    std::string name = base::utf8_of_utf16(units);
    return name.substr(0, name.find(';'));
}

constexpr std::size_t max_continuations = 32; // continuation areas one record may chain

// What the System Use entries of a primary-tree record say.
struct SystemUse {
    // The "NM" contents joined: the bytes the file system gave the name,
    // whatever they are; they stay those bytes.
    std::string name;
    std::optional<std::uint32_t> mode;  // "PX": the POSIX mode
    std::optional<std::uint32_t> child; // "CL": the block of the folder this placeholder stands for
    bool relocated = false;             // "RE": the folder stands here only to be linked from elsewhere
};

// Continuation areas, one 2048-byte block held at a time: the writers pack
// those of neighbouring records into the same block.
class ContinuationBlocks {
public:
    explicit ContinuationBlocks(ArchiveSource& source) : source_(source) {}

    // An area that does not lie inside one block of the image is damage.
    FsResult<std::span<const std::uint8_t>> area(std::uint32_t block, std::uint32_t offset, std::uint32_t length) {
        if (std::uint64_t{offset} + length > iso_block_size)
            return fs_fail(invalid_data_text(text::iso_record_invalid));
        if (held_ != block) {
            held_.reset();
            bytes_.assign(iso_block_size, 0);
            if (!read_exact_at(source_, block * iso_block_size, bytes_))
                return fs_fail(invalid_data_text(text::iso_record_invalid));
            held_ = block;
        }
        return std::span<const std::uint8_t>(bytes_).subspan(offset, length);
    }

private:
    ArchiveSource& source_;
    std::optional<std::uint64_t> held_;
    std::vector<std::uint8_t> bytes_;
};

// The entries of a System Use area and of the continuation areas it chains
// to ("CE"), where writers put what does not fit in the record: the rest of a
// long name, most often. A chain longer than any writer makes (one that
// comes back to itself) is damage.
FsResult<SystemUse> read_system_use(std::span<const std::uint8_t> area, ContinuationBlocks& blocks) {
    SystemUse use;
    for (std::size_t continued = 0;; ++continued) {
        std::optional<std::array<std::uint32_t, 3>> next;
        std::size_t at = 0;
        while (area.size() - at >= 4) {
            const auto entry = area.subspan(at);
            const std::size_t length = entry[2];
            if (length <= 3 || length > entry.size()) break;
            const std::string_view signature(reinterpret_cast<const char*>(entry.data()), 2);
            if (signature == "ST") break;
            if (signature == "NM" && length > 5)
                use.name.append(reinterpret_cast<const char*>(entry.data() + 5), length - 5);
            else if (signature == "PX" && length >= 12) use.mode = le32(entry, 4);
            else if (signature == "CL" && length >= 12) use.child = le32(entry, 4);
            else if (signature == "RE") use.relocated = true;
            else if (signature == "CE" && length >= 28) next = {le32(entry, 4), le32(entry, 12), le32(entry, 20)};
            at += length;
        }
        if (!next) return use;
        if (continued == max_continuations) return fs_fail(invalid_data_text(text::iso_record_invalid));
        auto following = blocks.area((*next)[0], (*next)[1], (*next)[2]);
        if (!following) return std::unexpected(following.error());
        area = *following;
    }
}

// A link, a FIFO, a device or a socket: a member with no data of its own
// that extraction does not make. A mode of no known kind stays a file.
bool is_special_mode(std::uint32_t mode) {
    switch (mode & 0170000) {
    case 0120000: // link
    case 0010000: // FIFO
    case 0020000: // character device
    case 0060000: // block device
    case 0140000: // socket
        return true;
    default:
        return false;
    }
}

std::string primary_name(std::span<const std::uint8_t> id) {
    std::string name(reinterpret_cast<const char*>(id.data()), id.size());
    name.resize(std::min(name.size(), name.find(';')));
    if (name.ends_with('.')) name.pop_back();
    return name;
}

// The System Use area of a directory record: after the identifier and its
// padding byte, to the record's end.
std::span<const std::uint8_t> system_use_area(std::span<const std::uint8_t> record) {
    const std::size_t id_length = record[32];
    const std::size_t start = 33 + id_length + (id_length % 2 == 0 ? 1 : 0);
    return start < record.size() ? record.subspan(start) : std::span<const std::uint8_t>();
}

std::optional<std::int64_t> record_time(std::span<const std::uint8_t> t) {
    const auto local = unix_time_from_civil(1900 + t[0], t[1], t[2], t[3], t[4], t[5]);
    if (!local) return std::nullopt;
    const std::int64_t utc = *local - static_cast<std::int64_t>(static_cast<std::int8_t>(t[6])) * 900;
    if (utc < 0) return std::nullopt;
    return utc;
}

// Whether the primary tree carries Rock Ridge: the first record of its root
// (the root itself) begins its System Use area with the "SP" entry that
// marks the extension.
bool carries_rock_ridge(ArchiveSource& source, const Descriptor& primary) {
    auto root = read_block(source, primary.root_extent * iso_block_size, 255);
    if (!root) return false;
    const std::span<const std::uint8_t> record((*root).data(), std::min<std::size_t>((*root)[0], root->size()));
    if (record.size() < min_record || 33 + std::size_t{record[32]} > record.size()) return false;
    const auto area = system_use_area(record);
    return area.size() >= 7 && area[0] == 'S' && area[1] == 'P' && area[4] == 0xBE && area[5] == 0xEF;
}

// The tree whose names are read. A Joliet tree holds the names as the
// image's writer made them into UCS-2: where a name had bytes that are not
// text the writer put something else in (an "_", a number), and long names
// are cut. Rock Ridge holds the names as the file system had them, so a
// primary tree that carries it is read before a Joliet one.
FsResult<std::optional<Descriptor>> find_descriptor(ArchiveSource& source) {
    std::optional<Descriptor> primary;
    std::optional<Descriptor> joliet;
    for (std::uint64_t offset = first_descriptor; offset < descriptor_end; offset += iso_block_size) {
        auto sector = read_block(source, offset, iso_block_size);
        if (!sector) return fs_fail(invalid_data_text(text::iso_descriptor_unreadable));
        const auto& s = *sector;
        if (std::string_view(reinterpret_cast<const char*>(s.data() + 1), 5) != "CD001") break;
        const std::uint8_t type = s[0];
        if (type == 255) break;
        const Descriptor found{.root_extent = le32(s, 158), .root_length = le32(s, 166), .joliet = type == 2};
        if (type == 1 && !primary) primary = found;
        if (type == 2 && !joliet && s[88] == 0x25 && s[89] == 0x2F && (s[90] == 0x40 || s[90] == 0x43 || s[90] == 0x45))
            joliet = found;
    }
    if (joliet && !(primary && carries_rock_ridge(source, *primary))) return joliet;
    return primary;
}

// The data length a folder's first record, its "." record, gives it.
FsResult<std::uint64_t> own_folder_length(ArchiveSource& source, std::uint64_t extent) {
    auto first = read_block(source, extent * iso_block_size, min_record);
    if (!first) return std::unexpected(first.error());
    if ((*first)[0] < min_record) return fs_fail(invalid_data_text(text::iso_record_invalid));
    return le32(*first, 10);
}

} // namespace

// A primary tree with Rock Ridge may hold a folder away from its place (the
// image's writer moves folders nested deeper than the plain format allows):
// where it belongs stands a placeholder ("CL") that is read as the folder
// itself, and where it is kept, it is marked ("RE") and passed over. The
// folder the writer kept such folders in is then left out once it holds
// nothing else.
FsResult<std::vector<IsoMember>> read_iso9660(ArchiveSource& source) {
    auto found = find_descriptor(source);
    if (!found) return std::unexpected(found.error());
    if (!*found) return fs_fail(invalid_data_text(text::iso_not_an_image));
    const bool use_joliet = (*found)->joliet;

    std::vector<IsoMember> members;
    std::vector<WorkItem> work{{.path = {}, .extent = (*found)->root_extent, .length = (*found)->root_length,
                                .depth = 0, .member = std::nullopt}};
    std::unordered_set<std::uint64_t> visited;
    std::unordered_set<std::size_t> relocation_folders;
    ContinuationBlocks continuations(source);
    while (!work.empty()) {
        WorkItem item = std::move(work.back());
        work.pop_back();
        if (item.depth > max_depth) continue;
        if (!visited.insert(item.extent).second) continue;
        if (!item.length) {
            auto length = own_folder_length(source, item.extent);
            if (!length) return std::unexpected(length.error());
            item.length = *length;
        }
        const std::uint64_t folder_length = *item.length;
        if (folder_length > max_folder_bytes) continue;
        auto records = read_block(source, item.extent * iso_block_size, folder_length);
        if (!records) return std::unexpected(records.error());
        const std::span<const std::uint8_t> data(*records);

        std::size_t relocated = 0, listed = 0;
        std::uint64_t at = 0;
        while (at < folder_length) {
            const std::uint64_t length = data[at];
            if (length == 0) {
                at = (at / iso_block_size + 1) * iso_block_size;
                continue;
            }
            if (length < min_record || length > folder_length - at)
                return fs_fail(invalid_data_text(text::iso_record_invalid));
            const std::span<const std::uint8_t> record = data.subspan(at, length);
            const std::size_t id_length = record[32];
            if (33 + id_length > length) return fs_fail(invalid_data_text(text::iso_record_invalid));
            at += length;
            const auto id = record.subspan(33, id_length);
            if (id_length == 1 && (id[0] == 0 || id[0] == 1)) continue;

            std::string name;
            SystemUse use;
            if (use_joliet) {
                name = joliet_name(id);
            } else {
                auto read = read_system_use(system_use_area(record), continuations);
                if (!read) return std::unexpected(read.error());
                use = std::move(*read);
                if (use.relocated) {
                    ++relocated;
                    continue;
                }
                name = use.name.empty() ? primary_name(id) : std::move(use.name);
            }
            if (name.empty()) continue;

            std::string path = item.path.empty() ? name : item.path + "/" + name;
            const bool is_dir = (record[25] & 2) != 0 || use.child;
            const std::uint64_t extent = use.child ? *use.child : le32(record, 2);
            const std::uint64_t data_length = le32(record, 10);
            if (members.size() >= max_legacy_members) return fs_fail(invalid_data_text(text::archive_too_many_members));
            if (is_dir)
                work.push_back({.path = path,
                                .extent = extent,
                                .length = use.child ? std::nullopt : std::optional(data_length),
                                .depth = item.depth + 1,
                                .member = members.size()});
            ++listed;
            members.push_back(IsoMember{.modified = record_time(record.subspan(18, 7)),
                                        .path = std::move(path),
                                        .extent = extent,
                                        .size = is_dir ? 0 : data_length,
                                        .is_dir = is_dir,
                                        .is_file = !is_dir && !(use.mode && is_special_mode(*use.mode))});
        }
        if (relocated > 0 && listed == 0 && item.member) relocation_folders.insert(*item.member);
    }
    if (!relocation_folders.empty()) {
        std::vector<IsoMember> kept;
        kept.reserve(members.size() - relocation_folders.size());
        for (std::size_t i = 0; i < members.size(); ++i)
            if (!relocation_folders.contains(i)) kept.push_back(std::move(members[i]));
        members = std::move(kept);
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const IsoMember& a, const IsoMember& b) { return a.path < b.path; });
    return members;
}

} // namespace vorna::core
