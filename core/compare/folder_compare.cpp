#include "core/compare/folder_compare.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "base/utf8.h"
#include "core/compare/content_hash.h"
#include "core/compare/file_reads.h"
#include "core/compare/folder_stack.h"
#include "core/fs/parallel_items.h"
#include "core/fs/work_folder.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

// The marker digest of a link whose target cannot be read; its leading NUL
// keeps it from ever equalling a real target.
const std::string unreadable_link_digest = std::string(1, '\0') + "읽을 수 없는 링크";

std::unexpected<SyncError> io_fail(FsError error) { return std::unexpected(sync_error_from_io(std::move(error))); }
std::unexpected<SyncError> read_fail(FsError error) { return std::unexpected(SyncError::read_failed(std::move(error))); }

// The names in byte order, each with the kind the listing gave it.
SyncResult<std::vector<ListedName>> sorted_names(const DirHandle& dir) {
    auto names = dir.os().list_fd_kinds(dir.fd());
    if (!names) return read_fail(std::move(names.error()));
    std::ranges::sort(*names, {}, &ListedName::name);
    return std::move(*names);
}

// One buffer per thread, not per file: a tree of many small files would
// otherwise spend its time getting it. It is made at the thread's first file:
// a buffer in the thread's static storage would be cleared, page by page, on
// every thread the program starts, most of which compare nothing.
std::array<unsigned char, 65536>& read_buffer() {
    thread_local std::unique_ptr<std::array<unsigned char, 65536>> held;
    if (!held) held = std::make_unique_for_overwrite<std::array<unsigned char, 65536>>();
    return *held;
}

// Reads until expected_size bytes are in (or the end comes first): the
// status read that follows tells whether the file is longer, so a file of
// the expected size needs no further read to meet its end.
SyncResult<ContentHasher> hash_content(int fd, std::uint64_t expected_size) {
    auto& buffer = read_buffer();
    ContentHasher hash;
    while (hash.total() < expected_size) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return read_fail(FsError::last_os());
        }
        if (got == 0) break;
        hash.update(buffer.data(), static_cast<std::size_t>(got));
    }
    return hash;
}

// Every byte to the end: a read that comes back short is taken as the end,
// which the status read after it confirms or not. None when a read fails.
std::optional<ContentHasher> hash_to_end(int fd) {
    auto& buffer = read_buffer();
    ContentHasher hash;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        hash.update(buffer.data(), static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < buffer.size()) return hash;
    }
}

// A regular file of an open folder whose metadata was just read by name. Its
// metadata is read once more through the open file after its bytes: it must be
// that same regular file with the same size and times, so a file replaced,
// grown, shrunk or written meanwhile counts as changed.
// The name was checked as a plain child name when its metadata was read.
SyncResult<ScannedItem> read_child_file(const CoreOs& os, int dir, std::string_view name, const ChildMetadata& first) {
    auto fd = os.open_file_at(dir, std::string(name));
    if (!fd) return io_fail(std::move(fd.error()));
    auto hash = hash_content(fd->get(), first.size);
    auto after = open_item_metadata(fd->get());
    if (!after) return read_fail(std::move(after.error()));
    if (after->kind != ItemKind::File || after->identity() != first.identity()) return sync_fail(SyncError::Kind::Changed);
    if (!hash) return std::unexpected(std::move(hash.error()));
    const EntryStamp stamp = EntryStamp::of(first);
    if (hash->total() != first.size || EntryStamp::of(*after) != stamp) return sync_fail(SyncError::Kind::Changed);
    return ScannedItem{.stamp = stamp, .identity = first.identity(), .size = first.size, .kind = ItemKind::File,
                       .digest = hash->finish()};
}

// A file the listing calls regular, read with no status read by name: one
// status read through the open file, after its bytes, gives its kind, size and
// times. That settles it only when it is a regular file whose size is the
// length read and whose status last changed before `settled` (so before the
// read began: any change since carries a later time). Anything else (an open
// or read that fails, another kind, another size, a recent change) is left to
// the walk, which reads the entry by name as it reads any other.
ReadAhead read_listed_file(const CoreOs& os, int dir, const std::string& name, double settled) {
    auto fd = os.open_file_at(dir, name);
    if (!fd) return std::nullopt;
    auto hash = hash_to_end(fd->get());
    if (!hash) return std::nullopt;
    std::optional<double> changed;
    auto after = open_item_metadata(fd->get(), changed);
    if (!after || after->kind != ItemKind::File || after->size != hash->total() || !changed || *changed >= settled)
        return std::nullopt;
    return ScannedItem{.stamp = EntryStamp::of(*after), .identity = after->identity(), .size = after->size,
                       .kind = ItemKind::File, .digest = hash->finish()};
}

// A work folder's name is left out before its result is looked at, so it is
// not asked here. `settled` is the folder's earliest_change_time, if any.
ReadAhead read_file_ahead(const CoreOs& os, int dir, const ListedName& listed, std::optional<double> settled) {
    const std::string& name = listed.name;
    if (!base::is_valid_utf8(name) || !check_child_name(name)) return std::nullopt;
    if (listed.kind) {
        if (*listed.kind != ItemKind::File) return std::nullopt;
        if (settled) return read_listed_file(os, dir, name, *settled);
    }
    auto first = os.stat_at(dir, name);
    if (!first || first->kind != ItemKind::File) return std::nullopt;
    return read_child_file(os, dir, name, *first);
}

// How many threads read a tree's files: the walk's and a few helpers, no more
// than the cores the process may run on (taken at each walk: it can be
// moved). With the file cache warm, reading is work for the processor, and
// threads beyond the cores only take turns on them and on the kernel's locks:
// on three cores three readers beat four.
unsigned read_workers() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::min(parallel_worker_count(std::numeric_limits<std::size_t>::max()),
                    static_cast<unsigned>(std::max(1, CPU_COUNT(&set))));
}

// How many names the walk holds listed ahead of the one it is in, so that the
// helpers have the next folders' files to read while it takes the last
// results of the current one: with the few folders the read queue has room
// for, the memory held stays that of a window, not of the tree.
constexpr std::size_t ahead_name_limit = 8192;

// Where an item goes in the tree being built: under a folder by its name, or
// as the root itself.
struct Place {
    std::uint32_t folder = 0;
    bool root = false;
};

// A folder opened and listed, its files handed to the readers.
struct ListedFolder {
    ScannedItem item; // from the metadata read by name before it was opened
    DirHandle handle;
    ListedNames names;
    std::shared_ptr<FolderReads> reads; // none when the walk reads its files itself
};

// A child folder listed ahead of the walk: the folder, or the error the walk
// would have met there, or none when the name is no folder now (the walk
// then reads the name as it reads any other).
struct AheadFolder {
    std::size_t index; // among its parent's names
    SyncResult<std::optional<ListedFolder>> listed;
};

// A folder entered by the walk whose children are being read.
struct OpenFolderEntry {
    std::string name;
    std::string rel;
    Place place;             // of the folder's own entry
    std::uint32_t folder_id; // of its children
    ScannedItem item;
    ListedNames names;
    std::shared_ptr<FolderReads> reads;
    std::size_t next = 0;
    // Its frame in the folder stack is depth - 1; 0 is the folder the walk
    // started in, which has no entry of its own.
    std::size_t depth = 0;
    std::size_t scanned = 0; // names before this were looked at for folders to list ahead
    std::vector<AheadFolder> ahead; // from ahead_taken on, in name order
    std::size_t ahead_taken = 0;
};

// An entry as its metadata read by name gives it, before anything else of it
// is read.
ScannedItem item_of(const ChildMetadata& metadata) {
    return ScannedItem{.stamp = EntryStamp::of(metadata), .identity = metadata.identity(), .kind = metadata.kind};
}

// How many names a folder listed ahead holds: none when its listing failed
// or it is no folder now.
std::size_t names_in(const AheadFolder& ahead) {
    return ahead.listed && *ahead.listed ? (*ahead.listed)->names->size() : 0;
}

// A name the walk would enter as a folder by what the listing says.
bool lists_as_folder(const ListedName& listed) {
    return listed.kind == ItemKind::Folder && base::is_valid_utf8(listed.name) && check_child_name(listed.name) &&
           !is_work_folder_name(listed.name);
}

class TreeWalk {
public:
    TreeWalk(const DirHandle& base, TreeMap::Builder& map, std::vector<std::string>& excluded)
        : base_(&base), folders_(base, open_folder_limit), map_(&map), excluded_(&excluded),
          reads_(read_file_ahead, read_workers()) {}

    // Reads every name of the walk's own folder (at `parent`, id `folder_id`).
    SyncResult<void> read_base(std::uint32_t folder_id, std::string_view parent, std::vector<ListedName> names) {
        auto shared = std::make_shared<const std::vector<ListedName>>(std::move(names));
        auto reads = reads_.add(*base_, shared, true);
        open_.push_back(OpenFolderEntry{.rel = std::string(parent), .folder_id = folder_id, .names = std::move(shared),
                                        .reads = std::move(reads)});
        list_ahead();
        return drain();
    }

    // Reads one entry of the current folder; a folder is entered and read by drain().
    SyncResult<void> visit(Place place, std::string_view name, std::string rel) {
        auto at = folders_.top();
        if (!at) return std::unexpected(at.error());
        const DirHandle& dir = **at;
        auto first = dir.child_metadata(name);
        if (!first) return read_fail(std::move(first.error()));
        ScannedItem item = item_of(*first);
        if (!base::is_valid_utf8(name)) {
            item.kind = ItemKind::Other;
            return finish(dir, place, name, std::move(item));
        }
        switch (first->kind) {
        case ItemKind::File: {
            auto file = read_child_file(dir.os(), dir.fd(), name, *first);
            if (!file) return std::unexpected(std::move(file.error()));
            add(place, name, std::move(*file));
            return {};
        }
        case ItemKind::Folder: {
            auto listed = open_folder(dir, name, std::move(item), true);
            if (!listed) return std::unexpected(std::move(listed.error()));
            enter(place, std::string(name), std::move(rel), std::move(*listed));
            return {};
        }
        case ItemKind::Link: {
            if (auto checked = check_child_name(name); !checked) return io_fail(std::move(checked.error()));
            auto target = dir.os().read_link_at(dir.fd(), std::string(name));
            if (target) {
                item.link_target = base::utf8_lossy(*target);
            } else {
                SyncError mapped = sync_error_from_io(std::move(target.error()));
                if (mapped.kind == SyncError::Kind::Changed) return std::unexpected(std::move(mapped));
                item.link_target = unreadable_link_digest;
            }
            break;
        }
        case ItemKind::Other: break;
        }
        return finish(dir, place, name, std::move(item));
    }

    // Reads every folder entered until the walk is back where it started.
    SyncResult<void> drain() {
        while (!open_.empty()) {
            OpenFolderEntry& current = open_.back();
            if (current.next < current.names->size()) {
                const std::size_t index = current.next++;
                const std::string& name = (*current.names)[index].name;
                const std::uint32_t folder_id = current.folder_id;
                if (current.ahead_taken < current.ahead.size() && current.ahead[current.ahead_taken].index == index) {
                    AheadFolder ahead = std::move(current.ahead[current.ahead_taken++]);
                    --ahead_folders_;
                    ahead_names_ -= names_in(ahead);
                    std::string rel = child_key(current.rel, name);
                    if (!ahead.listed) return std::unexpected(std::move(ahead.listed.error()));
                    if (!*ahead.listed) {
                        if (auto visited = visit(Place{folder_id}, name, std::move(rel)); !visited) return visited;
                        continue;
                    }
                    enter(Place{folder_id}, name, std::move(rel), std::move(**ahead.listed));
                    continue;
                }
                ReadAhead file;
                if (current.reads) file = reads_.take(*current.reads, index, [this] { list_ahead(); });
                // `current` still stands: only entering a folder adds to open_.
                if (auto taken = take(folder_id, current.rel, name, std::move(file)); !taken) return taken;
                continue;
            }
            OpenFolderEntry done = std::move(current);
            open_.pop_back();
            if (done.depth == 0) continue;
            folders_.pop();
            auto parent = folders_.top();
            if (!parent) return std::unexpected(parent.error());
            if (auto finished = finish(**parent, done.place, done.name, std::move(done.item)); !finished)
                return finished;
        }
        return {};
    }

    // One name of the folder `parent` (id `folder_id`), read ahead or now.
    SyncResult<void> take(std::uint32_t folder_id, std::string_view parent, const std::string& name, ReadAhead ahead) {
        if (is_work_folder_name(name)) {
            excluded_->push_back(child_key(parent, name));
            return {};
        }
        if (!ahead) return visit(Place{folder_id}, name, child_key(parent, name));
        if (!*ahead) return std::unexpected(std::move(ahead->error()));
        map_->add(folder_id, name, std::move(**ahead));
        return {};
    }

private:
    // Opens and lists a folder whose metadata was read by name, and hands its
    // files to the readers.
    SyncResult<ListedFolder> open_folder(const DirHandle& dir, std::string_view name, ScannedItem item, bool now) {
        auto child = dir.open_child_dir(name);
        if (!child) return io_fail(std::move(child.error()));
        if (child->identity() != item.identity) return sync_fail(SyncError::Kind::Changed);
        auto names = sorted_names(*child);
        if (!names) return std::unexpected(names.error());
        auto shared = std::make_shared<const std::vector<ListedName>>(std::move(*names));
        auto reads = reads_.add(*child, shared, now);
        return ListedFolder{std::move(item), std::move(*child), std::move(shared), std::move(reads)};
    }

    void enter(Place place, std::string name, std::string rel, ListedFolder listed) {
        const std::uint32_t folder_id = map_->folder(rel);
        folders_.push(name, std::move(listed.handle));
        open_.push_back(OpenFolderEntry{std::move(name), std::move(rel), place, folder_id, std::move(listed.item),
                                        std::move(listed.names), std::move(listed.reads)});
        open_.back().depth = folders_.depth();
        list_ahead();
    }

    // The handle of an entered folder while it is open, else none.
    const DirHandle* handle_of(const OpenFolderEntry& entry) const {
        return entry.depth == 0 ? base_ : folders_.open_handle(entry.depth - 1);
    }

    // Lists the next folders the walk will enter, from the deepest entered
    // folder up, while the read queue has room; it never waits for room, as
    // the file the walk came for may be read by now. Only children of folders
    // the walk has entered and still holds open are listed, each as the walk
    // would when it meets it; what the walk meets unlisted it lists then.
    void list_ahead() {
        for (std::size_t at = open_.size(); at-- > 0;) {
            OpenFolderEntry& entry = open_[at];
            const DirHandle* dir = handle_of(entry);
            if (dir == nullptr) return;
            const std::vector<ListedName>& names = *entry.names;
            for (entry.scanned = std::max(entry.scanned, entry.next); entry.scanned < names.size(); ++entry.scanned) {
                const ListedName& listed = names[entry.scanned];
                if (!lists_as_folder(listed)) continue;
                if (!reads_.has_room(ahead_folders_) || ahead_names_ >= ahead_name_limit) return;
                AheadFolder ahead{entry.scanned, list_child(*dir, listed.name)};
                ++ahead_folders_;
                ahead_names_ += names_in(ahead);
                entry.ahead.push_back(std::move(ahead));
            }
        }
    }

    // What visit does for a folder, done before the walk comes to it.
    SyncResult<std::optional<ListedFolder>> list_child(const DirHandle& dir, const std::string& name) {
        auto first = dir.child_metadata(name);
        if (!first) return read_fail(std::move(first.error()));
        if (first->kind != ItemKind::Folder) return std::nullopt;
        ScannedItem item = item_of(*first);
        auto listed = open_folder(dir, name, std::move(item), false);
        if (!listed) return std::unexpected(std::move(listed.error()));
        return std::move(*listed);
    }

    void add(Place place, std::string_view name, ScannedItem item) {
        if (place.root)
            map_->add_at("", std::move(item));
        else
            map_->add(place.folder, name, std::move(item));
    }

    // The entry's metadata once more: it must not have changed while read.
    SyncResult<void> finish(const DirHandle& dir, Place place, std::string_view name, ScannedItem item) {
        auto second = dir.child_metadata(name);
        if (!second) return io_fail(std::move(second.error()));
        if (EntryStamp::of(*second) != item.stamp) return sync_fail(SyncError::Kind::Changed);
        add(place, name, std::move(item));
        return {};
    }

    const DirHandle* base_;
    FolderStack folders_;
    TreeMap::Builder* map_;
    std::vector<std::string>* excluded_;
    std::vector<OpenFolderEntry> open_;
    std::size_t ahead_folders_ = 0;
    std::size_t ahead_names_ = 0;
    // Last: its helpers are stopped before the folders they read are let go.
    FileReadQueue reads_;
};

void merge_rows(CompareResult& result) {
    const TreeMap& left = result.left_entries;
    const TreeMap& right = result.right_entries;
    std::vector<std::string> folder_rows;
    const auto inside_folder_row = [&](const std::string& key) {
        return std::ranges::any_of(folder_rows, [&](const std::string& f) {
            return key.size() > f.size() && key.starts_with(f) && key[f.size()] == '/';
        });
    };
    // The rows' paths side by side in blocks; a longer path gets a block of its own.
    static constexpr std::size_t block_size = 1 << 16;
    char* block = nullptr;
    std::size_t block_left = 0;
    const auto keep = [&](std::string_view text) -> std::string_view {
        if (text.size() > block_left) {
            const std::size_t size = std::max(block_size, text.size());
            auto made = std::make_shared<char[]>(size);
            block = made.get();
            block_left = size;
            result.row_text.push_back(std::move(made));
        }
        std::memcpy(block, text.data(), text.size());
        const std::string_view kept(block, text.size());
        block += text.size();
        block_left -= text.size();
        return kept;
    };
    const auto add = [&](const std::string& key, RowKind kind, bool is_folder, bool has_links) {
        if (is_folder) folder_rows.push_back(key);
        result.rows.push_back(SyncRow{keep(key), is_folder, has_links, kind});
    };
    result.rows.reserve(std::max(left.size(), right.size()));
    std::size_t l = 0;
    std::size_t r = 0;
    std::string key;
    while (l < left.size() || r < right.size()) {
        const int order = l == left.size() ? 1 : r == right.size() ? -1 : left.compare_paths(l, right, r);
        const bool take_left = order <= 0;
        const bool take_right = order >= 0;
        if (take_left)
            left.path_into(l, key);
        else
            right.path_into(r, key);
        if (!key.empty() && !inside_folder_row(key)) {
            if (take_left && take_right) {
                if (!left.same_content(l, right, r)) {
                    const bool links = subtree_has_link(left, key) || subtree_has_link(right, key);
                    const bool folder = left.kind(l) == ItemKind::Folder || right.kind(r) == ItemKind::Folder;
                    add(key, RowKind::Differs, folder, links);
                } else if (left.kind(l) != ItemKind::Folder) {
                    add(key, RowKind::Same, false, false);
                }
            } else if (take_left) {
                add(key, RowKind::LeftOnly, left.kind(l) == ItemKind::Folder, subtree_has_link(left, key));
            } else {
                add(key, RowKind::RightOnly, right.kind(r) == ItemKind::Folder, subtree_has_link(right, key));
            }
        }
        if (take_left) ++l;
        if (take_right) ++r;
    }
}

bool path_has_work_folder_component(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (is_work_folder_name(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

SyncResult<ScannedTree> open_and_scan(const LocalFileSystem& fs, const std::string& path) {
    auto root = fs.open_dir(path);
    if (!root) return io_fail(std::move(root.error()));
    return scan_tree(*root);
}

} // namespace

std::string child_key(std::string_view key, std::string_view name) {
    if (key.empty()) return std::string(name);
    std::string joined;
    joined.reserve(key.size() + 1 + name.size());
    joined.append(key).append(1, '/').append(name);
    return joined;
}

SyncResult<void> scan_folder(const DirHandle& dir, std::string_view parent, TreeMap::Builder& map,
                             std::vector<std::string>& excluded) {
    auto names = sorted_names(dir);
    if (!names) return std::unexpected(names.error());
    const std::uint32_t folder_id = map.folder(parent);
    TreeWalk walk(dir, map, excluded);
    return walk.read_base(folder_id, parent, std::move(*names));
}

SyncResult<void> scan_entry(const DirHandle& dir, std::string_view name, std::string_view rel,
                            TreeMap::Builder& map, std::vector<std::string>& excluded) {
    Place place{.root = rel.empty()};
    if (!rel.empty()) {
        const std::size_t slash = rel.rfind('/');
        place.folder = map.folder(slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash));
    }
    TreeWalk walk(dir, map, excluded);
    if (auto visited = walk.visit(place, name, std::string(rel)); !visited) return visited;
    return walk.drain();
}

SyncResult<ScannedTree> scan_tree(const DirHandle& root) {
    auto first = root.metadata();
    if (!first) return read_fail(std::move(first.error()));
    const EntryStamp stamp = EntryStamp::of(*first);
    TreeMap::Builder map;
    ScannedTree tree;
    if (auto scanned = scan_folder(root, "", map, tree.excluded); !scanned) return std::unexpected(scanned.error());
    auto second = root.metadata();
    if (!second) return read_fail(std::move(second.error()));
    if (EntryStamp::of(*second) != stamp) return sync_fail(SyncError::Kind::Changed);
    map.add_at("", ScannedItem{.stamp = stamp, .identity = root.identity(), .kind = ItemKind::Folder});
    tree.entries = std::move(map).finish();
    return tree;
}

SyncResult<std::string> content_digest(int fd, std::uint64_t expected_size) {
    auto hash = hash_content(fd, expected_size);
    if (!hash) return std::unexpected(std::move(hash.error()));
    if (hash->total() != expected_size) return sync_fail(SyncError::Kind::Changed);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return read_fail(FsError::last_os());
    if (static_cast<std::uint64_t>(st.st_size) != expected_size) return sync_fail(SyncError::Kind::Changed);
    return hash->finish().text();
}

SyncEntryWalk SyncEntryWalk::under(const TreeMap& map, std::string_view folder) {
    return SyncEntryWalk{&map, std::string(folder), map.lower_bound(folder), {}};
}

std::optional<std::pair<std::string, std::size_t>> next_sync_entry_under(SyncEntryWalk& walk) {
    // Every key at or below the folder starts with it; keys in between such
    // as "a!" (which sort before "a/") are passed over.
    for (; walk.at < walk.map->size(); ++walk.at) {
        walk.map->path_into(walk.at, walk.path);
        if (!walk.path.starts_with(walk.folder)) break;
        const std::string_view rest = std::string_view(walk.path).substr(walk.folder.size());
        if (rest.empty() || (rest.starts_with('/') && !walk.folder.empty())) {
            auto entry = std::pair{std::string(rest.empty() ? rest : rest.substr(1)), walk.at};
            ++walk.at;
            return entry;
        }
    }
    return std::nullopt;
}

bool subtree_has_link(const TreeMap& map, std::string_view rel) {
    SyncEntryWalk walk = SyncEntryWalk::under(map, rel);
    while (auto entry = next_sync_entry_under(walk)) {
        const ItemKind kind = map.kind(entry->second);
        if (kind == ItemKind::Link || kind == ItemKind::Other) return true;
    }
    return false;
}

SyncResult<CompareResult> compare_folders(const LocalFileSystem& fs, std::string_view left, std::string_view right) {
    auto left_path = fs.canonicalize(left);
    if (!left_path) return read_fail(std::move(left_path.error()));
    auto right_path = fs.canonicalize(right);
    if (!right_path) return read_fail(std::move(right_path.error()));

    const std::string left_text = base::utf8_lossy(*left_path);
    const std::string right_text = base::utf8_lossy(*right_path);
    if (path_key_within(left_text, right_text) || path_key_within(right_text, left_text))
        return sync_fail(SyncError::Kind::InvalidPair);
    if (path_has_work_folder_component(*left_path) || path_has_work_folder_component(*right_path))
        return sync_fail(SyncError::Kind::InsideWorkFolder);
    for (const std::string* path : {&*left_path, &*right_path}) {
        auto kind = fs.item_kind(*path);
        if (!kind) return read_fail(std::move(kind.error()));
        if (*kind != ItemKind::Folder) return sync_fail(SyncError::Kind::InvalidPair);
    }

    auto left_tree = open_and_scan(fs, *left_path);
    if (!left_tree) return std::unexpected(left_tree.error());
    auto right_tree = open_and_scan(fs, *right_path);
    if (!right_tree) return std::unexpected(right_tree.error());

    CompareResult result;
    result.left = left_text;
    result.right = right_text;
    for (std::string& rel : left_tree->excluded) result.excluded_work_folders.emplace_back(0, std::move(rel));
    for (std::string& rel : right_tree->excluded) result.excluded_work_folders.emplace_back(1, std::move(rel));
    result.left_entries = std::move(left_tree->entries);
    result.right_entries = std::move(right_tree->entries);
    merge_rows(result);
    return result;
}

} // namespace vorna::core
