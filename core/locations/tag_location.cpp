#include "core/locations/tag_location.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_set>

#include "core/naming/fold.h"
#include "core/naming/natural_order.h"
#include "core/path/path.h"
#include "core/stores/tag_names.h"

namespace vorna::core {

namespace {

bool hidden_below_root(std::string_view path, std::string_view root) {
    std::string_view below = path.starts_with(root) ? path.substr(root.size()) : path;
    while (!below.empty()) {
        const std::size_t end = std::min(below.find_first_of("/\\"), below.size());
        if (end > 0 && below.front() == '.') return true;
        below.remove_prefix(std::min(below.size(), end + 1));
    }
    return false;
}

// Whether the walk would have come to the item: a file or folder reached from
// the root through folders only, never through a link.
// Folders already seen to be real folders are not asked again: tagged items
// tend to share their folders.
bool reached_by_walk(const LocalFileSystem& fs, std::string_view path, std::string_view root,
                     std::unordered_set<std::string>& real_folders) {
    if (!path_within(path, root) || path.size() == root.size()) return false;
    std::size_t at = root.size();
    while (at < path.size()) {
        const std::size_t next = std::min(path.find('/', at + 1), path.size());
        const bool last = next == path.size();
        if (!last && real_folders.contains(std::string(path.substr(0, next)))) {
            at = next;
            continue;
        }
        auto kind = fs.item_kind(path.substr(0, next));
        if (!kind) return false;
        if (*kind == FsItemKind::Folder && !last) {
            real_folders.emplace(path.substr(0, next));
            at = next;
            continue;
        }
        return last && (*kind == FsItemKind::File || *kind == FsItemKind::Folder);
    }
    return false;
}

} // namespace

TagScan scan_tagged_files(const LocalFileSystem& fs, const TagSource& tags, std::string_view root, double seconds,
                          std::optional<std::string_view> filter, std::size_t max_items,
                          const std::atomic<bool>& cancel) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> folded_filter = filter ? std::optional(fold_text(*filter)) : std::nullopt;
    std::vector<std::string> folders{std::string(root)};
    TagScan scan;
    std::size_t visited = 0;
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        auto listed = fs.read_dir(folder);
        if (!listed) continue;
        for (const FsEntry& item : *listed) {
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            if (cancel.load() || visited >= max_items || spent.count() > seconds) return scan;
            ++visited;
            if (item.name.starts_with('.') || (item.kind != FsItemKind::File && item.kind != FsItemKind::Folder)) {
                continue;
            }
            std::string path = join_path(folder, item.name);
            auto found = tags.tags_of(path);
            if (found && !found->empty() &&
                (!folded_filter || std::ranges::any_of(*found, [&](const std::string& tag) {
                     return fold_text(tag) == *folded_filter;
                 }))) {
                scan.hits.push_back({path, std::move(*found)});
            }
            if (item.kind == FsItemKind::Folder) folders.push_back(std::move(path));
        }
    }
    std::ranges::sort(scan.hits, {}, &TaggedFile::path);
    scan.complete = true;
    return scan;
}

std::vector<Entry> tagged_entries(std::span<const std::string> paths, std::string_view root) {
    std::vector<Entry> entries;
    for (const std::string& path : paths) {
        if (hidden_below_root(path, root)) continue;
        if (std::optional<Entry> entry = entry_from_path(path)) entries.push_back(std::move(*entry));
    }
    return entries;
}

LocationResult list_tag_location(const LocalFileSystem& fs, const OsSources& sources, std::string_view tag) {
    if (!sources.tags) return std::unexpected(LocationFailure{});
    const std::vector<std::string> names = tag_name_variants(tag);
    // The store is asked without a cut: stored paths whose items are gone are
    // only dropped below, and a cut before that could hide live ones.
    std::optional<std::vector<std::string>> paths =
        sources.tags->find_tagged(sources.root, names, std::numeric_limits<std::size_t>::max());
    if (!paths) {
        const std::atomic<bool> never{false};
        TagScan scan = scan_tagged_files(fs, *sources.tags, sources.root, tag_walk_seconds, std::nullopt,
                                         tag_walk_items, never);
        paths.emplace();
        for (TaggedFile& hit : scan.hits) {
            if (std::ranges::any_of(hit.tags, [&](const std::string& name) { return same_tag(name, tag); })) {
                paths->push_back(std::move(hit.path));
            }
        }
    } else {
        std::unordered_set<std::string> real_folders;
        std::vector<std::string> live;
        for (std::string& path : *paths) {
            if (live.size() >= tagged_paths_limit) break;
            if (reached_by_walk(fs, path, sources.root, real_folders)) live.push_back(std::move(path));
        }
        *paths = std::move(live);
    }
    std::vector<Entry> entries = tagged_entries(*paths, sources.root);
    std::ranges::stable_sort(entries,
                             [](const Entry& a, const Entry& b) { return natural_compare(a.name(), b.name()) < 0; });
    TagsByPathKey tags = tags_of_entries(entries, sources);
    return LocationEntries{std::move(entries), std::move(tags)};
}

} // namespace vorna::core
