#include "core/compare/tree_map.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorna::core {

EntryStamp EntryStamp::of(const EntryMetadata& metadata) {
    return EntryStamp{.created = metadata.created.value_or(0),
                      .modified = metadata.modified.value_or(0),
                      .size = metadata.kind == ItemKind::Folder ? 0 : metadata.size,
                      .kind = metadata.kind};
}

std::string EntryStamp::text() const { return fingerprint_text(kind, created, modified, size); }

std::string_view TreeMap::name(const Record& record) const {
    return {name_blocks_[record.name_at / block_size].get() + record.name_at % block_size, record.name_size};
}

TreeMap::Parts TreeMap::parts(std::size_t at) const {
    const Record& record = records_[at];
    if (record.folder == no_folder) return {};
    return {folders_[record.folder], name(record)};
}

void TreeMap::path_into(std::size_t at, std::string& out) const {
    const Parts p = parts(at);
    out.assign(p.folder);
    if (!p.folder.empty()) out += '/';
    out.append(p.name);
}

std::string TreeMap::path(std::size_t at) const {
    std::string out;
    path_into(at, out);
    return out;
}

int TreeMap::compare_with(std::size_t at, std::string_view key) const {
    const Parts p = parts(at);
    const std::string_view pieces[] = {p.folder, p.folder.empty() ? std::string_view() : "/", p.name};
    std::size_t pos = 0;
    for (std::string_view piece : pieces) {
        const std::size_t m = std::min(piece.size(), key.size() - pos);
        if (const int c = piece.substr(0, m).compare(key.substr(pos, m)); c != 0) return c;
        if (m < piece.size()) return 1; // the key ends inside this path
        pos += m;
    }
    return pos < key.size() ? -1 : 0;
}

int TreeMap::compare_paths(std::size_t at, const TreeMap& other, std::size_t other_at) const {
    const Parts a = parts(at);
    const Parts b = other.parts(other_at);
    // Most neighbours share their folder: then the names decide.
    if (a.folder == b.folder) return a.name.compare(b.name);
    thread_local std::string left;
    thread_local std::string right;
    path_into(at, left);
    other.path_into(other_at, right);
    return left.compare(right);
}

std::size_t TreeMap::lower_bound(std::string_view key) const {
    std::size_t low = 0;
    std::size_t high = records_.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (compare_with(mid, key) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

std::optional<std::size_t> TreeMap::find(std::string_view key) const {
    const std::size_t at = lower_bound(key);
    if (at < records_.size() && compare_with(at, key) == 0) return at;
    return std::nullopt;
}

SyncEntry TreeMap::at(std::string_view key) const {
    const auto found = find(key);
    if (!found) throw std::out_of_range("no entry at this path");
    return entry(*found);
}

ScannedItem TreeMap::item(std::size_t at) const {
    const Record& r = records_[at];
    ScannedItem item{.stamp = {.created = r.created, .modified = r.modified, .size = r.stamp_size, .kind = r.stamp_kind},
                     .identity = {devices_[r.device], r.inode},
                     .size = r.kind == ItemKind::File ? r.stamp_size : 0,
                     .kind = r.kind};
    if (r.kind == ItemKind::File) item.digest = {r.a, r.b};
    if (r.kind == ItemKind::Link) item.link_target = links_[r.a];
    return item;
}

SyncEntry TreeMap::entry(std::size_t at) const {
    ScannedItem found = item(at);
    SyncEntry entry{.fingerprint = found.stamp.text(), .identity = found.identity, .size = found.size, .kind = found.kind};
    if (found.kind == ItemKind::File) entry.digest = found.digest.text();
    if (found.kind == ItemKind::Link) entry.digest = std::move(found.link_target);
    return entry;
}

bool TreeMap::same_content(std::size_t at, const TreeMap& other, std::size_t other_at) const {
    const Record& a = records_[at];
    const Record& b = other.records_[other_at];
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case ItemKind::File: return a.stamp_size == b.stamp_size && a.a == b.a && a.b == b.b;
    case ItemKind::Link: return links_[a.a] == other.links_[b.a];
    case ItemKind::Folder:
    case ItemKind::Other: return true;
    }
    return true;
}

bool TreeMap::same_entry(std::size_t at, const TreeMap& other, std::size_t other_at) const {
    const Record& a = records_[at];
    const Record& b = other.records_[other_at];
    return same_content(at, other, other_at) && a.stamp_kind == b.stamp_kind && a.stamp_size == b.stamp_size &&
           a.created == b.created && a.modified == b.modified && a.inode == b.inode &&
           devices_[a.device] == other.devices_[b.device];
}

bool TreeMap::operator==(const TreeMap& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (compare_paths(i, other, i) != 0 || !same_entry(i, other, i)) return false;
    return true;
}

std::uint32_t TreeMap::Builder::folder(std::string_view rel) {
    const auto [it, added] =
        folder_ids_.try_emplace(std::string(rel), static_cast<std::uint32_t>(map_.folders_.size()));
    if (added) map_.folders_.emplace_back(rel);
    return it->second;
}

std::uint32_t TreeMap::Builder::device_index(std::uint64_t device) {
    auto& devices = map_.devices_;
    if (last_device_ < devices.size() && devices[last_device_] == device) return last_device_;
    const auto found = std::ranges::find(devices, device);
    last_device_ = static_cast<std::uint32_t>(found - devices.begin());
    if (found == devices.end()) devices.push_back(device);
    return last_device_;
}

void TreeMap::Builder::append(std::uint32_t folder, std::string_view name, std::string_view rel, ScannedItem item) {
    if (map_.name_used_ + name.size() > block_size) {
        map_.name_blocks_.push_back(std::make_shared<char[]>(block_size));
        map_.name_used_ = 0;
    }
    Record r{.folder = folder,
             .name_at = static_cast<std::uint32_t>((map_.name_blocks_.size() - 1) * block_size + map_.name_used_),
             .name_size = static_cast<std::uint16_t>(name.size()),
             .kind = item.kind,
             .stamp_kind = item.stamp.kind,
             .device = device_index(item.identity.device),
             .stamp_size = item.stamp.size,
             .created = item.stamp.created,
             .modified = item.stamp.modified,
             .inode = item.identity.inode};
    if (!name.empty()) std::memcpy(map_.name_blocks_.back().get() + map_.name_used_, name.data(), name.size());
    map_.name_used_ += name.size();
    switch (item.kind) {
    case ItemKind::File:
        r.a = item.digest.h1;
        r.b = item.digest.h2;
        break;
    case ItemKind::Link:
        r.a = map_.links_.size();
        map_.links_.push_back(std::move(item.link_target));
        break;
    case ItemKind::Folder: r.a = this->folder(rel); break;
    case ItemKind::Other: break;
    }
    map_.records_.push_back(r);
}

void TreeMap::Builder::add(std::uint32_t folder, std::string_view name, ScannedItem item) {
    std::string rel;
    if (item.kind == ItemKind::Folder) {
        rel = map_.folders_[folder];
        if (!rel.empty()) rel += '/';
        rel.append(name);
    }
    append(folder, name, rel, std::move(item));
}

void TreeMap::Builder::add_at(std::string_view rel, ScannedItem item) {
    if (rel.empty()) return append(no_folder, "", "", std::move(item));
    const std::size_t slash = rel.rfind('/');
    const std::string_view parent = slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    append(folder(parent), name, rel, std::move(item));
}

TreeMap TreeMap::Builder::finish() && {
    TreeMap map = std::move(map_);
    auto& records = map.records_;
    const std::size_t n = records.size();
    const std::size_t folder_count = map.folders_.size();
    // Each folder's children side by side, by name.
    std::vector<std::uint32_t> starts(folder_count + 1, 0);
    std::optional<std::uint32_t> root;
    for (std::size_t i = 0; i < n; ++i) {
        if (records[i].folder == no_folder)
            root = static_cast<std::uint32_t>(i);
        else
            ++starts[records[i].folder + 1];
    }
    for (std::size_t f = 0; f < folder_count; ++f) starts[f + 1] += starts[f];
    std::vector<std::uint32_t> children(starts.back());
    {
        std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            if (records[i].folder != no_folder) children[next[records[i].folder]++] = static_cast<std::uint32_t>(i);
    }
    const auto by_name = [&](std::uint32_t x, std::uint32_t y) { return map.name(records[x]) < map.name(records[y]); };
    for (std::size_t f = 0; f < folder_count; ++f) {
        const auto first = children.begin() + starts[f];
        const auto last = children.begin() + starts[f + 1];
        if (!std::is_sorted(first, last, by_name)) std::sort(first, last, by_name);
    }

    // Byte order of whole paths: a folder's own entry sorts by its name, its
    // contents as a block at its name followed by "/", so a sibling such as
    // "a!" or "a b" comes between "a" and "a/...".
    std::vector<std::uint32_t> order;
    order.reserve(n);
    if (root) order.push_back(*root);
    // Whether x + "/" sorts before y + "/", and whether `name` sorts before
    // `folder` + "/".
    const auto slash_less = [](std::string_view x, std::string_view y) {
        const std::size_t m = std::min(x.size(), y.size());
        if (const int c = x.substr(0, m).compare(y.substr(0, m)); c != 0) return c < 0;
        if (x.size() == y.size()) return false;
        if (x.size() < y.size()) return static_cast<unsigned char>('/') < static_cast<unsigned char>(y[m]);
        return static_cast<unsigned char>(x[m]) < static_cast<unsigned char>('/');
    };
    const auto before_contents = [](std::string_view name, std::string_view folder) {
        const std::size_t m = std::min(name.size(), folder.size());
        if (const int c = name.substr(0, m).compare(folder.substr(0, m)); c != 0) return c < 0;
        if (name.size() <= folder.size()) return true;
        return static_cast<unsigned char>(name[m]) < static_cast<unsigned char>('/');
    };
    struct Frame {
        std::uint32_t next = 0;
        std::uint32_t end = 0;
        std::vector<std::uint32_t> folders; // the child folders by name + "/"
        std::size_t next_folder = 0;
    };
    std::vector<Frame> stack;
    const auto enter = [&](std::uint64_t folder) {
        if (folder >= folder_count || starts[folder] == starts[folder + 1]) return;
        Frame frame{.next = starts[folder], .end = starts[folder + 1]};
        for (std::uint32_t c = frame.next; c < frame.end; ++c)
            if (records[children[c]].kind == ItemKind::Folder) frame.folders.push_back(children[c]);
        std::ranges::sort(frame.folders, [&](std::uint32_t x, std::uint32_t y) {
            return slash_less(map.name(records[x]), map.name(records[y]));
        });
        stack.push_back(std::move(frame));
    };
    if (const auto top = folder_ids_.find(""); top != folder_ids_.end()) enter(top->second);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const bool has_name = frame.next < frame.end;
        const bool has_folder = frame.next_folder < frame.folders.size();
        if (!has_name && !has_folder) {
            stack.pop_back();
            continue;
        }
        if (has_name && (!has_folder || before_contents(map.name(records[children[frame.next]]),
                                                        map.name(records[frame.folders[frame.next_folder]])))) {
            order.push_back(children[frame.next++]);
            continue;
        }
        const std::uint64_t folder = records[frame.folders[frame.next_folder++]].a;
        enter(folder); // may move the stack: frame is not used after this
    }
    if (order.size() != n) {
        // Entries whose folder has no entry of its own: sorted whole.
        order.resize(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        std::ranges::sort(order, [&](std::uint32_t x, std::uint32_t y) { return map.compare_paths(x, map, y) < 0; });
    }

    // Into that order in place, one cycle of the permutation at a time.
    constexpr std::uint32_t placed = 0xffffffffU;
    for (std::size_t start = 0; start < n; ++start) {
        if (order[start] == placed) continue;
        Record held = records[start];
        std::size_t at = start;
        for (;;) {
            const std::uint32_t from = order[at];
            order[at] = placed;
            if (from == start) {
                records[at] = held;
                break;
            }
            records[at] = records[from];
            at = from;
        }
    }
    return map;
}

} // namespace vorna::core
