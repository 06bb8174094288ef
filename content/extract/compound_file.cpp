#include "content/extract/compound_file.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/utf8.h"
#include "content/extract/fd_read.h"
#include "core/archive/byte_fields.h"

namespace vorna::content {

namespace {

constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
constexpr std::uint32_t free_sector = 0xFFFFFFFF;
constexpr std::uint32_t no_entry = 0xFFFFFFFF;
constexpr std::size_t header_size = 512;
constexpr std::size_t entry_size = 128;

bool same_name(std::string_view a, std::string_view b) { return base::equal_ignoring_ascii_case(a, b); }

} // namespace

std::optional<CompoundFile> CompoundFile::parse(std::string bytes) {
    if (bytes.size() < header_size || !std::string_view(bytes).starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return std::nullopt;
    CompoundFile file;
    const std::uint16_t sector_shift = core::le16(bytes_of(bytes), 0x1E);
    const std::uint16_t mini_shift = core::le16(bytes_of(bytes), 0x20);
    if ((sector_shift != 9 && sector_shift != 12) || mini_shift != 6) return std::nullopt;
    file.sector_size_ = std::size_t{1} << sector_shift;
    file.mini_sector_size_ = std::size_t{1} << mini_shift;
    file.sector_count_ = bytes.size() < file.sector_size_ ? 0 : (bytes.size() - file.sector_size_) / file.sector_size_;
    const std::uint32_t fat_sectors = core::le32(bytes_of(bytes), 0x2C);
    const std::uint32_t first_directory = core::le32(bytes_of(bytes), 0x30);
    file.mini_cutoff_ = core::le32(bytes_of(bytes), 0x38);
    const std::uint32_t first_mini_fat = core::le32(bytes_of(bytes), 0x3C);
    const std::uint32_t mini_fat_sectors = core::le32(bytes_of(bytes), 0x40);
    std::uint32_t difat_sector = core::le32(bytes_of(bytes), 0x44);
    const std::uint32_t difat_sectors = core::le32(bytes_of(bytes), 0x48);
    if (fat_sectors > file.sector_count_ || difat_sectors > file.sector_count_) return std::nullopt;

    // The sectors of the allocation table: 109 in the header, the rest in a
    // chain of DIFAT sectors whose last slot links to the next.
    std::vector<std::uint32_t> fat_locations;
    for (std::size_t i = 0; i < 109 && fat_locations.size() < fat_sectors; ++i)
        fat_locations.push_back(core::le32(bytes_of(bytes), 0x4C + 4 * i));
    const std::size_t per_sector = file.sector_size_ / 4;
    for (std::uint32_t n = 0; n < difat_sectors && fat_locations.size() < fat_sectors; ++n) {
        if (difat_sector >= file.sector_count_) return std::nullopt;
        const std::size_t base = (std::size_t{difat_sector} + 1) * file.sector_size_;
        for (std::size_t i = 0; i + 1 < per_sector && fat_locations.size() < fat_sectors; ++i)
            fat_locations.push_back(core::le32(bytes_of(bytes), base + 4 * i));
        difat_sector = core::le32(bytes_of(bytes), base + 4 * (per_sector - 1));
    }
    if (fat_locations.size() != fat_sectors) return std::nullopt;
    file.fat_.reserve(fat_sectors * per_sector);
    for (std::uint32_t location : fat_locations) {
        if (location >= file.sector_count_) return std::nullopt;
        const std::size_t base = (std::size_t{location} + 1) * file.sector_size_;
        for (std::size_t i = 0; i < per_sector; ++i)
            file.fat_.push_back(core::le32(bytes_of(bytes), base + 4 * i));
    }
    file.bytes_ = std::move(bytes);

    // The directory: 128-byte entries along its own chain.
    const auto directory_chain = file.chain(file.fat_, first_directory, file.sector_count_);
    if (!directory_chain || directory_chain->empty()) return std::nullopt;
    for (std::uint32_t sector : *directory_chain) {
        const std::size_t base = (std::size_t{sector} + 1) * file.sector_size_;
        for (std::size_t at = base; at + entry_size <= base + file.sector_size_; at += entry_size) {
            const std::string_view raw(file.bytes_.data() + at, entry_size);
            DirectoryEntry entry;
            const std::size_t name_bytes = std::min<std::size_t>(core::le16(bytes_of(raw), 0x40), 64);
            std::u16string name16;
            for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
                const char16_t unit = core::le16(bytes_of(raw), i);
                if (unit == 0) break;
                name16 += unit;
            }
            for (char16_t unit : name16)
                base::append_utf8(entry.name, (unit >= 0xD800 && unit <= 0xDFFF) ? U'\uFFFD' : unit);
            entry.type = static_cast<std::uint8_t>(raw[0x42]);
            entry.left = core::le32(bytes_of(raw), 0x44);
            entry.right = core::le32(bytes_of(raw), 0x48);
            entry.child = core::le32(bytes_of(raw), 0x4C);
            entry.start = core::le32(bytes_of(raw), 0x74);
            entry.size =
                sector_shift == 9
                    ? core::le32(bytes_of(raw), 0x78)
                    : (core::le32(bytes_of(raw), 0x78) | (std::uint64_t{core::le32(bytes_of(raw), 0x7C)} << 32));
            file.entries_.push_back(std::move(entry));
        }
    }
    if (file.entries_.empty() || file.entries_[0].type != 5) return std::nullopt;

    // The mini allocation table and the mini stream (the root's content).
    if (mini_fat_sectors > 0 && first_mini_fat != end_of_chain) {
        const auto mini_fat_chain = file.chain(file.fat_, first_mini_fat, file.sector_count_);
        if (!mini_fat_chain) return std::nullopt;
        for (std::uint32_t sector : *mini_fat_chain) {
            const std::size_t base = (std::size_t{sector} + 1) * file.sector_size_;
            for (std::size_t i = 0; i < per_sector; ++i)
                file.mini_fat_.push_back(core::le32(bytes_of(file.bytes_), base + 4 * i));
        }
        const auto& root = file.entries_[0];
        auto mini_stream = file.read_chain(root.start, root.size, file.bytes_.size());
        if (!mini_stream) return std::nullopt;
        file.mini_stream_ = std::move(*mini_stream);
    }
    return file;
}

std::optional<std::vector<std::uint32_t>> CompoundFile::chain(const std::vector<std::uint32_t>& table,
                                                              std::uint32_t start, std::size_t max_length) const {
    std::vector<std::uint32_t> sectors;
    std::uint32_t at = start;
    while (at != end_of_chain) {
        // A chain longer than the table has sectors must run in a loop.
        if (at >= table.size() || at >= sector_count_ || sectors.size() >= table.size() || sectors.size() >= max_length)
            return std::nullopt;
        sectors.push_back(at);
        at = table[at];
        if (at == free_sector) return std::nullopt;
    }
    return sectors;
}

std::optional<std::string> CompoundFile::read_chain(std::uint32_t start, std::uint64_t size, std::size_t limit) const {
    const std::uint64_t want = std::min<std::uint64_t>(size, limit);
    const std::size_t sectors_needed = static_cast<std::size_t>((want + sector_size_ - 1) / sector_size_);
    std::string out;
    if (want == 0) return out;
    std::vector<bool> seen(sector_count_, false);
    std::uint32_t at = start;
    for (std::size_t n = 0; n < sectors_needed; ++n) {
        if (at >= fat_.size() || at >= sector_count_ || seen[at]) return std::nullopt;
        seen[at] = true;
        const std::size_t base = (std::size_t{at} + 1) * sector_size_;
        out.append(bytes_, base, std::min<std::size_t>(sector_size_, static_cast<std::size_t>(want) - out.size()));
        at = fat_[at];
        if (out.size() < want && at == end_of_chain) return std::nullopt;
    }
    return out;
}

std::optional<std::string> CompoundFile::read_mini_chain(std::uint32_t start, std::uint64_t size,
                                                         std::size_t limit) const {
    const std::uint64_t want = std::min<std::uint64_t>(size, limit);
    std::string out;
    std::uint32_t at = start;
    std::size_t steps = 0;
    while (out.size() < want) {
        if (at >= mini_fat_.size() || ++steps > mini_fat_.size()) return std::nullopt;
        const std::size_t base = std::size_t{at} * mini_sector_size_;
        if (base + mini_sector_size_ > mini_stream_.size()) return std::nullopt;
        out.append(mini_stream_, base,
                   std::min<std::size_t>(mini_sector_size_, static_cast<std::size_t>(want) - out.size()));
        at = mini_fat_[at];
    }
    return out;
}

std::optional<std::vector<std::uint32_t>> CompoundFile::child_ids(std::uint32_t storage) const {
    // The children form a tree through the left and right links; walked with
    // a visited mark so a link back up cannot loop.
    std::vector<std::uint32_t> ids;
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> pending;
    if (entries_[storage].child != no_entry) pending.push_back(entries_[storage].child);
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id >= entries_.size() || seen[id]) return std::nullopt;
        seen[id] = true;
        ids.push_back(id);
        if (entries_[id].left != no_entry) pending.push_back(entries_[id].left);
        if (entries_[id].right != no_entry) pending.push_back(entries_[id].right);
    }
    return ids;
}

std::optional<std::uint32_t> CompoundFile::find(std::string_view path) const {
    std::uint32_t current = 0;
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
        const auto ids = child_ids(current);
        if (!ids) return std::nullopt;
        const auto found = std::find_if(ids->begin(), ids->end(),
                                        [&](std::uint32_t id) { return same_name(entries_[id].name, part); });
        if (found == ids->end()) return std::nullopt;
        current = *found;
    }
    return current;
}

std::optional<std::vector<CompoundChild>> CompoundFile::children(std::string_view path) const {
    const auto storage = find(path);
    if (!storage || (entries_[*storage].type != 1 && entries_[*storage].type != 5)) return std::nullopt;
    const auto ids = child_ids(*storage);
    if (!ids) return std::nullopt;
    std::vector<CompoundChild> result;
    for (std::uint32_t id : *ids) {
        if (entries_[id].type != 1 && entries_[id].type != 2) continue;
        result.push_back({entries_[id].name, entries_[id].type == 2});
    }
    return result;
}

std::optional<std::string> CompoundFile::read_stream(std::string_view path, std::size_t limit) const {
    const auto id = find(path);
    if (!id || entries_[*id].type != 2) return std::nullopt;
    const auto& entry = entries_[*id];
    if (entry.size < mini_cutoff_) return read_mini_chain(entry.start, entry.size, limit);
    return read_chain(entry.start, entry.size, limit);
}

} // namespace vorna::content
