#include "core/archive/iso_reader.h"
#include "core/text/text_ids.h"

#include <algorithm>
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
    std::uint64_t length = 0;
    std::uint32_t depth = 0;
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

// The names "NM" entries hold are the bytes the file system gave them,
// whatever they are; they stay those bytes.
std::string rock_ridge_name(std::span<const std::uint8_t> area) {
    std::string name;
    std::size_t at = 0;
    while (area.size() - at >= 4) {
        const std::size_t length = area[at + 2];
        if (length <= 3 || length > area.size() - at) break;
        if (length >= 6 && area[at] == 'N' && area[at + 1] == 'M')
            name.append(reinterpret_cast<const char*>(area.data() + at + 5), length - 5);
        at += length;
    }
    return name;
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

} // namespace

FsResult<std::vector<IsoMember>> read_iso9660(ArchiveSource& source) {
    auto found = find_descriptor(source);
    if (!found) return std::unexpected(found.error());
    if (!*found) return fs_fail(invalid_data_text(text::iso_not_an_image));
    const bool use_joliet = (*found)->joliet;

    std::vector<IsoMember> members;
    std::vector<WorkItem> work{{.path = {}, .extent = (*found)->root_extent, .length = (*found)->root_length, .depth = 0}};
    std::unordered_set<std::uint64_t> visited;
    while (!work.empty()) {
        const WorkItem item = std::move(work.back());
        work.pop_back();
        if (item.depth > max_depth) continue;
        if (!visited.insert(item.extent).second) continue;
        if (item.length > max_folder_bytes) continue;
        auto records = read_block(source, item.extent * iso_block_size, item.length);
        if (!records) return std::unexpected(records.error());
        const std::span<const std::uint8_t> data(*records);

        std::uint64_t at = 0;
        while (at < item.length) {
            const std::uint64_t length = data[at];
            if (length == 0) {
                at = (at / iso_block_size + 1) * iso_block_size;
                continue;
            }
            if (length < min_record || length > item.length - at) return fs_fail(invalid_data_text(text::iso_record_invalid));
            const std::span<const std::uint8_t> record = data.subspan(at, length);
            const std::size_t id_length = record[32];
            if (33 + id_length > length) return fs_fail(invalid_data_text(text::iso_record_invalid));
            at += length;
            const auto id = record.subspan(33, id_length);
            if (id_length == 1 && (id[0] == 0 || id[0] == 1)) continue;

            std::string name;
            if (use_joliet) {
                name = joliet_name(id);
            } else {
                if (const auto area = system_use_area(record); area.size() >= 4) name = rock_ridge_name(area);
                if (name.empty()) name = primary_name(id);
            }
            if (name.empty()) continue;

            std::string path = item.path.empty() ? name : item.path + "/" + name;
            const bool is_dir = (record[25] & 2) != 0;
            const std::uint64_t extent = le32(record, 2);
            const std::uint64_t data_length = le32(record, 10);
            if (is_dir) work.push_back({.path = path, .extent = extent, .length = data_length, .depth = item.depth + 1});
            if (members.size() >= max_legacy_members) return fs_fail(invalid_data_text(text::archive_too_many_members));
            members.push_back(IsoMember{.modified = record_time(record.subspan(18, 7)),
                                        .path = std::move(path),
                                        .extent = extent,
                                        .size = is_dir ? 0 : data_length,
                                        .is_dir = is_dir});
        }
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const IsoMember& a, const IsoMember& b) { return a.path < b.path; });
    return members;
}

} // namespace vorna::core
