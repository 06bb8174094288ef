#include "core/compare/folder_compare.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "base/utf8.h"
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

SyncResult<std::vector<std::string>> sorted_names(const DirHandle& dir) {
    auto names = dir.os().list_fd(dir.fd());
    if (!names) return read_fail(std::move(names.error()));
    std::ranges::sort(*names);
    return std::move(*names);
}

// The two hashes of the digest over the bytes from the file's position on.
struct ContentHash {
    std::uint64_t h1 = 0xcbf29ce484222325ULL;
    std::uint64_t h2 = 0x84222325cbf29ce4ULL;
    std::uint64_t total = 0;
};

// Reads until expected_size bytes are in (or the end comes first): the
// status read that follows tells whether the file is longer, so a file of
// the expected size needs no further read to meet its end.
SyncResult<ContentHash> hash_content(int fd, std::uint64_t expected_size) {
    static constexpr std::size_t chunk = 65536;
    // One zero-filled buffer per thread, not per file: a tree of many small
    // files would otherwise spend its time clearing it.
    thread_local std::array<unsigned char, chunk> buffer{};
    ContentHash hash;
    while (hash.total < expected_size) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return read_fail(FsError::last_os());
        }
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const std::uint64_t b = buffer[static_cast<std::size_t>(i)];
            hash.h1 = (hash.h1 ^ b) * 0x100000001b3ULL;
            hash.h2 = (((hash.h2 << 5) | (hash.h2 >> 59)) ^ b) * 0x9e3779b97f4a7c15ULL;
        }
        hash.total += static_cast<std::uint64_t>(got);
    }
    return hash;
}

std::string digest_text(const ContentHash& hash) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[static_cast<std::size_t>(i)] = hex[(hash.h1 >> (60 - 4 * i)) & 0xf];
        text[static_cast<std::size_t>(16 + i)] = hex[(hash.h2 >> (60 - 4 * i)) & 0xf];
    }
    return text;
}

// The digest of a regular file of an open folder whose metadata was just read
// by name. One status read of the open file after its bytes tells that it is
// that same regular file and that its size is still the one read: a file
// replaced, grown or shrunk since counts as changed.
SyncResult<std::string> digest_child_file(const DirHandle& dir, std::string_view name, const ChildMetadata& first) {
    if (auto checked = check_child_name(name); !checked) return io_fail(std::move(checked.error()));
    auto fd = dir.os().open_file_at(dir.fd(), std::string(name));
    if (!fd) return io_fail(std::move(fd.error()));
    auto hash = hash_content(fd->get(), first.size);
    struct stat st {};
    if (::fstat(fd->get(), &st) != 0) return read_fail(FsError::last_os());
    const FileIdentity opened{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (!S_ISREG(st.st_mode) || opened != first.identity()) return sync_fail(SyncError::Kind::Changed);
    if (!hash) return std::unexpected(std::move(hash.error()));
    if (hash->total != first.size || static_cast<std::uint64_t>(st.st_size) != first.size)
        return sync_fail(SyncError::Kind::Changed);
    return digest_text(*hash);
}

// A regular file of an open folder read completely: metadata, contents and
// metadata again. None for anything else, which the walk reads in turn.
using ReadAhead = std::optional<SyncResult<SyncEntry>>;

ReadAhead read_file_ahead(const DirHandle& dir, const std::string& name) {
    if (is_work_folder_name(name) || !base::is_valid_utf8(name)) return std::nullopt;
    auto first = dir.child_metadata(name);
    if (!first || first->kind != ItemKind::File) return std::nullopt;
    auto digest = digest_child_file(dir, name, *first);
    if (!digest) return std::unexpected(std::move(digest.error()));
    auto second = dir.child_metadata(name);
    if (!second) return io_fail(std::move(second.error()));
    SyncEntry entry{.fingerprint = first->fingerprint(), .digest = std::move(*digest), .identity = first->identity(),
                    .size = first->size, .kind = ItemKind::File};
    if (second->fingerprint() != entry.fingerprint) return sync_fail(SyncError::Kind::Changed);
    return entry;
}

// The files of a folder are read on a few threads at once: with many small
// files the walk would otherwise wait on one system call after another.
// Their results are taken up in name order, so the answer, and the first
// failure reported, are those of a walk one item at a time.
std::vector<ReadAhead> read_files_ahead(const DirHandle& dir, const std::vector<std::string>& names) {
    std::vector<ReadAhead> results(names.size());
    if (names.size() < 2) return results;
    (void)check_items_in_parallel(names.size(), parallel_worker_count(names.size()),
                                  [&](unsigned, std::size_t index) -> FsResult<bool> {
                                      results[index] = read_file_ahead(dir, names[index]);
                                      return true;
                                  });
    return results;
}

// A folder entered by the walk whose children are being read.
struct OpenFolderEntry {
    std::string name;
    std::string rel;
    SyncEntry entry;
    std::vector<std::string> names;
    std::vector<ReadAhead> files;
    std::size_t next = 0;
};

class TreeWalk {
public:
    TreeWalk(const DirHandle& base, TreeMap& map, std::vector<std::string>& excluded)
        : folders_(base, open_folder_limit), map_(&map), excluded_(&excluded) {}

    // Reads one entry of the current folder; a folder is entered and read by drain().
    SyncResult<void> visit(std::string_view name, std::string rel) {
        auto at = folders_.top();
        if (!at) return std::unexpected(at.error());
        const DirHandle& dir = **at;
        auto first = dir.child_metadata(name);
        if (!first) return read_fail(std::move(first.error()));
        SyncEntry entry{.fingerprint = first->fingerprint(), .identity = first->identity(), .kind = first->kind};
        if (!base::is_valid_utf8(name)) {
            entry.kind = ItemKind::Other;
            return finish(dir, name, std::move(rel), std::move(entry));
        }
        switch (first->kind) {
        case ItemKind::File: {
            auto digest = digest_child_file(dir, name, *first);
            if (!digest) return std::unexpected(std::move(digest.error()));
            entry.digest = std::move(*digest);
            entry.size = first->size;
            break;
        }
        case ItemKind::Folder: {
            auto child = dir.open_child_dir(name);
            if (!child) return io_fail(std::move(child.error()));
            if (child->identity() != first->identity()) return sync_fail(SyncError::Kind::Changed);
            auto names = sorted_names(*child);
            if (!names) return std::unexpected(names.error());
            std::vector<ReadAhead> files = read_files_ahead(*child, *names);
            folders_.push(std::string(name), std::move(*child));
            open_.push_back(OpenFolderEntry{std::string(name), std::move(rel), std::move(entry), std::move(*names),
                                            std::move(files)});
            return {};
        }
        case ItemKind::Link: {
            if (auto checked = check_child_name(name); !checked) return io_fail(std::move(checked.error()));
            auto target = dir.os().read_link_at(dir.fd(), std::string(name));
            if (target) {
                entry.digest = base::utf8_lossy(*target);
            } else {
                SyncError mapped = sync_error_from_io(std::move(target.error()));
                if (mapped.kind == SyncError::Kind::Changed) return std::unexpected(std::move(mapped));
                entry.digest = unreadable_link_digest;
            }
            break;
        }
        case ItemKind::Other: break;
        }
        return finish(dir, name, std::move(rel), std::move(entry));
    }

    // Reads every folder entered until the walk is back where it started.
    SyncResult<void> drain() {
        while (!open_.empty()) {
            OpenFolderEntry& current = open_.back();
            if (current.next < current.names.size()) {
                const std::size_t index = current.next++;
                const std::string name = current.names[index];
                std::string rel = child_key(current.rel, name);
                if (auto visited = take(name, std::move(rel), std::move(current.files[index])); !visited)
                    return visited;
                continue;
            }
            OpenFolderEntry done = std::move(current);
            open_.pop_back();
            folders_.pop();
            auto parent = folders_.top();
            if (!parent) return std::unexpected(parent.error());
            if (auto finished = finish(**parent, done.name, std::move(done.rel), std::move(done.entry)); !finished)
                return finished;
        }
        return {};
    }

    // One name of the current folder, read ahead or now.
    SyncResult<void> take(const std::string& name, std::string rel, ReadAhead ahead) {
        if (is_work_folder_name(name)) {
            excluded_->push_back(std::move(rel));
            return {};
        }
        if (!ahead) return visit(name, std::move(rel));
        if (!*ahead) return std::unexpected(std::move(ahead->error()));
        (*map_)[std::move(rel)] = std::move(**ahead);
        return {};
    }

private:
    // The entry's metadata once more: it must not have changed while read.
    SyncResult<void> finish(const DirHandle& dir, std::string_view name, std::string rel, SyncEntry entry) {
        auto second = dir.child_metadata(name);
        if (!second) return io_fail(std::move(second.error()));
        if (second->fingerprint() != entry.fingerprint) return sync_fail(SyncError::Kind::Changed);
        (*map_)[std::move(rel)] = std::move(entry);
        return {};
    }

    FolderStack folders_;
    TreeMap* map_;
    std::vector<std::string>* excluded_;
    std::vector<OpenFolderEntry> open_;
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
    const auto add = [&](const std::string& key, RowKind kind, bool is_folder, bool has_links) {
        result.rows.push_back(SyncRow{key, is_folder, has_links, kind});
        if (is_folder) folder_rows.push_back(key);
    };
    auto l = left.begin();
    auto r = right.begin();
    while (l != left.end() || r != right.end()) {
        const bool take_left = r == right.end() || (l != left.end() && l->first <= r->first);
        const bool take_right = l == left.end() || (r != right.end() && r->first <= l->first);
        const std::string& key = take_left ? l->first : r->first;
        if (!key.empty() && !inside_folder_row(key)) {
            if (take_left && take_right) {
                const SyncEntry& a = l->second;
                const SyncEntry& b = r->second;
                const bool equal = a.kind == b.kind && a.size == b.size && a.digest == b.digest;
                if (!equal) {
                    const bool links = subtree_has_link(left, key) || subtree_has_link(right, key);
                    add(key, RowKind::Differs, a.kind == ItemKind::Folder || b.kind == ItemKind::Folder, links);
                } else if (a.kind != ItemKind::Folder) {
                    add(key, RowKind::Same, false, false);
                }
            } else if (take_left) {
                add(key, RowKind::LeftOnly, l->second.kind == ItemKind::Folder, subtree_has_link(left, key));
            } else {
                add(key, RowKind::RightOnly, r->second.kind == ItemKind::Folder, subtree_has_link(right, key));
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

SyncResult<void> scan_folder(const DirHandle& dir, std::string_view parent, TreeMap& map,
                             std::vector<std::string>& excluded) {
    auto names = sorted_names(dir);
    if (!names) return std::unexpected(names.error());
    std::vector<ReadAhead> files = read_files_ahead(dir, *names);
    TreeWalk walk(dir, map, excluded);
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string& name = (*names)[i];
        if (auto taken = walk.take(name, child_key(parent, name), std::move(files[i])); !taken) return taken;
        if (auto drained = walk.drain(); !drained) return drained;
    }
    return {};
}

SyncResult<void> scan_entry(const DirHandle& dir, std::string_view name, std::string_view rel, TreeMap& map,
                            std::vector<std::string>& excluded) {
    TreeWalk walk(dir, map, excluded);
    if (auto visited = walk.visit(name, std::string(rel)); !visited) return visited;
    return walk.drain();
}

SyncResult<ScannedTree> scan_tree(const DirHandle& root) {
    auto first = root.metadata();
    if (!first) return read_fail(std::move(first.error()));
    const std::string fingerprint = first->fingerprint();
    ScannedTree tree;
    if (auto scanned = scan_folder(root, "", tree.entries, tree.excluded); !scanned) return std::unexpected(scanned.error());
    auto second = root.metadata();
    if (!second) return read_fail(std::move(second.error()));
    if (second->fingerprint() != fingerprint) return sync_fail(SyncError::Kind::Changed);
    tree.entries[""] = SyncEntry{.fingerprint = fingerprint, .identity = root.identity(), .kind = ItemKind::Folder};
    return tree;
}

SyncResult<std::string> content_digest(int fd, std::uint64_t expected_size) {
    auto hash = hash_content(fd, expected_size);
    if (!hash) return std::unexpected(std::move(hash.error()));
    if (hash->total != expected_size) return sync_fail(SyncError::Kind::Changed);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return read_fail(FsError::last_os());
    if (static_cast<std::uint64_t>(st.st_size) != expected_size) return sync_fail(SyncError::Kind::Changed);
    return digest_text(*hash);
}

SyncEntryWalk SyncEntryWalk::under(const TreeMap& map, std::string_view folder) {
    return SyncEntryWalk{&map, std::string(folder), map.lower_bound(std::string(folder))};
}

std::optional<std::pair<std::string, SyncEntry>> next_sync_entry_under(SyncEntryWalk& walk) {
    // Every key at or below the folder starts with it; keys in between such
    // as "a!" (which sort before "a/") are passed over.
    for (; walk.at != walk.map->end() && walk.at->first.starts_with(walk.folder); ++walk.at) {
        const std::string_view rest = std::string_view(walk.at->first).substr(walk.folder.size());
        if (rest.empty() || (rest.starts_with('/') && !walk.folder.empty())) {
            auto entry = std::pair{std::string(rest.empty() ? rest : rest.substr(1)), walk.at->second};
            ++walk.at;
            return entry;
        }
    }
    return std::nullopt;
}

bool subtree_has_link(const TreeMap& map, std::string_view rel) {
    const auto is_link = [](const SyncEntry& e) { return e.kind == ItemKind::Link || e.kind == ItemKind::Other; };
    SyncEntryWalk walk = SyncEntryWalk::under(map, rel);
    while (auto entry = next_sync_entry_under(walk))
        if (is_link(entry->second)) return true;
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
