// A scanned tree as the comparison keeps it: one small fixed record an item
// in byte order of relative paths, the names in shared blocks and each folder's
// path once, so that a tree of a million files costs tens of bytes a file
// rather than a map node and three strings each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/compare/content_hash.h"
#include "core/fs/item_kind.h"

namespace vorna::core {

using ItemKind = FsItemKind; // File, Folder, Link, Other (also any name that is not UTF-8)

// What a fingerprint says, kept as numbers: two stamps are equal exactly when
// their fingerprint texts are (a missing time counts as 0 there too).
struct EntryStamp {
    double created = 0;
    double modified = 0;
    std::uint64_t size = 0; // 0 for a folder
    ItemKind kind = ItemKind::Other;
    static EntryStamp of(const EntryMetadata& metadata);
    std::string text() const;
    bool operator==(const EntryStamp&) const = default;
};

// One item as a scan read it, before it has its place in a tree.
struct ScannedItem {
    EntryStamp stamp; // change detection only
    FileIdentity identity;
    std::uint64_t size = 0; // File only
    ItemKind kind = ItemKind::Other;
    ContentDigest digest;    // File
    std::string link_target; // Link: its target, or the marker of an unreadable one
};

// One entry in the form the rest of the tool reads.
struct SyncEntry {
    std::string fingerprint; // kind, created, modified, size: change detection only
    std::string digest;      // File: 32 hex digits of the content; Link: its target; else empty
    FileIdentity identity;
    std::uint64_t size = 0; // File only
    ItemKind kind = ItemKind::Other;
    bool operator==(const SyncEntry&) const = default;
};

// Relative path ("a/b", the root itself under "") to entry, in byte order.
class TreeMap {
public:
    class Builder;

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    std::string path(std::size_t at) const;
    void path_into(std::size_t at, std::string& out) const;
    SyncEntry entry(std::size_t at) const;
    ScannedItem item(std::size_t at) const;
    ItemKind kind(std::size_t at) const { return records_[at].kind; }
    // The index of the entry at `key`, if there is one.
    std::optional<std::size_t> find(std::string_view key) const;
    // The first index whose path is not less than `key`.
    std::size_t lower_bound(std::string_view key) const;
    // Throws std::out_of_range when there is no entry at `key`.
    SyncEntry at(std::string_view key) const;
    // Kinds, sizes and digests equal: the sameness of the comparison.
    bool same_content(std::size_t at, const TreeMap& other, std::size_t other_at) const;
    // The entries at `at` and `other_at` hold the same values (paths aside).
    bool same_entry(std::size_t at, const TreeMap& other, std::size_t other_at) const;
    // <0, 0, >0 as the path at `at` sorts before, with or after the other's.
    int compare_paths(std::size_t at, const TreeMap& other, std::size_t other_at) const;
    bool operator==(const TreeMap& other) const;

private:
    static constexpr std::uint32_t no_folder = 0xffffffffU;
    static constexpr std::size_t block_size = 1 << 16;

    struct Record {
        std::uint32_t folder = no_folder; // the folder holding it; none for the root
        std::uint32_t name_at = 0;
        std::uint16_t name_size = 0;
        ItemKind kind = ItemKind::Other;       // as recorded
        ItemKind stamp_kind = ItemKind::Other; // as found
        std::uint32_t device = 0;              // index into devices_
        std::uint64_t stamp_size = 0;
        double created = 0;
        double modified = 0;
        std::uint64_t inode = 0;
        // File: the digest; Link: a is the index of its target; Folder: a is
        // the id of the folder it is.
        std::uint64_t a = 0;
        std::uint64_t b = 0;
    };
    struct Parts {
        std::string_view folder;
        std::string_view name;
    };

    Parts parts(std::size_t at) const;
    std::string_view name(const Record& record) const;
    int compare_with(std::size_t at, std::string_view key) const;

    std::deque<Record> records_;
    std::vector<std::shared_ptr<char[]>> name_blocks_; // never written once finished: copies share them
    std::size_t name_used_ = block_size; // in the last block
    std::vector<std::string> folders_;
    std::vector<std::uint64_t> devices_;
    std::vector<std::string> links_;
};

class TreeMap::Builder {
public:
    // The id of the folder at a relative path, to add its children under.
    std::uint32_t folder(std::string_view rel);
    void add(std::uint32_t folder, std::string_view name, ScannedItem item);
    // Under its relative path; "" is the root.
    void add_at(std::string_view rel, ScannedItem item);
    std::size_t size() const { return map_.records_.size(); }
    TreeMap finish() &&;

private:
    void append(std::uint32_t folder, std::string_view name, std::string_view rel, ScannedItem item);
    std::uint32_t device_index(std::uint64_t device);

    TreeMap map_;
    std::unordered_map<std::string, std::uint32_t> folder_ids_;
    std::uint32_t last_device_ = 0;
};

} // namespace vorna::core
