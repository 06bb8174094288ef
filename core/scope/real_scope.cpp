#include "core/scope/real_scope.h"

#include <dirent.h>
#include <sys/stat.h>

#include "base/utf8.h"
#include "core/fs/read_dir.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/scope/path_forms.h"

namespace vorna::core {

namespace {

std::vector<std::string_view> split_pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('/', start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

std::string joined_pieces(std::span<const std::string_view> pieces) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += '/';
        out += pieces[i];
    }
    return out.empty() ? "/" : out;
}

struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t mtime_secs = 0;
    std::int64_t mtime_nanos = 0;
};

std::optional<FolderIdentity> folder_identity(std::string_view folder) {
    if (folder.find('\0') != std::string_view::npos) return std::nullopt;
    struct stat st{};
    if (::lstat(std::string(folder).c_str(), &st) != 0) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                          static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

} // namespace

std::optional<NameSet> read_dir_names(std::string_view folder) {
    auto names = read_dir_raw_names(folder);
    if (!names) return std::nullopt;
    NameSet set;
    for (const std::string& name : *names) set.insert(base::utf8_lossy(name));
    return set;
}

RealScope::RealScope(std::vector<std::string> mount_points, FolderPredicate enter, FolderLister lister)
    : mounts(std::move(mount_points)), may_enter(std::move(enter)), list_names(std::move(lister)) {}

RealScope RealScope::standard(std::vector<std::string> mount_points) {
    RealScope scope(
        std::move(mount_points), [](std::string_view) { return true; },
        [](std::string_view folder) { return read_dir_names(folder); });
    scope.admits_every_folder = true;
    return scope;
}

const std::optional<NameSet>&
RealScope::cached_names(std::string_view folder,
                        BorrowCell<std::unordered_map<std::string, CachedListing>>::Borrow& cache) const {
    const std::optional<FolderIdentity> now = folder_identity(folder);
    const auto found = cache->find(std::string(folder));
    if (found != cache->end() && found->second.has_identity && now && found->second.device == now->device &&
        found->second.inode == now->inode && found->second.mtime_secs == now->mtime_secs &&
        found->second.mtime_nanos == now->mtime_nanos)
        return found->second.names;
    CachedListing entry;
    if (now) entry = {true, now->device, now->inode, now->mtime_secs, now->mtime_nanos, std::nullopt};
    // The cache stays borrowed while the folder is listed: a lister that
    // reached back into this scope would find it taken.
    entry.names = list_names(folder);
    return cache->insert_or_assign(std::string(folder), std::move(entry)).first->second.names;
}

bool RealScope::lists_both_names(std::string_view folder, std::string_view a, std::string_view b) const {
    auto cache = listing_cache_.borrow();
    const std::optional<NameSet>& names = cached_names(folder, cache);
    if (!names || names->empty()) return false;
    return names->contains(std::string(a)) && names->contains(std::string(b));
}

bool RealScope::folder_lists_name(std::string_view folder, std::string_view name) const {
    return lists_both_names(folder, name, name);
}

bool RealScope::root_containing(std::string_view path, MountCrossing& record) const {
    if (mounts.empty()) return false;
    const std::string text = base::utf8_lossy(path);
    for (const std::string& mount : mounts) {
        if (path_within_root(text, mount, *this)) {
            record.mount_point = mount;
            record.entered = true;
            return true;
        }
    }
    return false;
}

bool path_within_root(std::string_view path, std::string_view root, const DistinctNames& distinct) {
    const std::string p = trimmed_native_path(path);
    const std::string r = trimmed_native_path(root);
    if (path_within(p, r)) return true;
    if (!path_within(fold_path_case(p), fold_path_case(r))) return false;
    const std::vector<std::string_view> p_pieces = split_pieces(p);
    const std::vector<std::string_view> r_pieces = split_pieces(r);
    const std::size_t shared = std::min(p_pieces.size(), r_pieces.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (p_pieces[i] == r_pieces[i]) continue;
        const std::string folder = joined_pieces(std::span(p_pieces).first(i));
        if (distinct(folder, p_pieces[i], r_pieces[i])) return false;
    }
    return true;
}

bool path_within_root(std::string_view path, std::string_view root, const RealScope& scope) {
    return path_within_root(path, root, [&scope](std::string_view folder, std::string_view a, std::string_view b) {
        return scope.lists_both_names(folder, a, b);
    });
}

bool path_within_root_by(std::string_view path, std::string_view root, const SameEntry& same) {
    const std::string p = trimmed_native_path(path);
    const std::string r = trimmed_native_path(root);
    if (path_within(p, r)) return true;
    // A shorter ASCII path cannot lie under the root in any letter case.
    if (p.size() < r.size() && is_ascii(p) && is_ascii(r)) return false;
    const std::vector<std::string_view> p_pieces = split_pieces(p);
    const std::size_t k = std::min(path_piece_count(r), p_pieces.size());
    const std::string leading = joined_pieces(std::span(p_pieces).first(k));
    // Letters fold piece by piece and no piece folds into a separator, so
    // only as many leading pieces as the root has can place the path under
    // it: the rest (often the only non-ASCII part) is not folded.
    if (!path_within(fold_path_case(leading), fold_path_case(r))) return false;
    return same(leading, r);
}

} // namespace vorna::core
