#include "core/scope/real_locations.h"

#include <algorithm>
#include <chrono>

#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"
#include "core/scope/scope_walk.h"

namespace vorna::core {

namespace {

bool differs(std::string_view real, std::string_view path) {
    return trimmed_native_path(real) != trimmed_native_path(path);
}

bool within_any(std::string_view path, std::span<const std::string> folders) {
    return std::ranges::any_of(folders, [&](const std::string& folder) { return path_within(path, folder); });
}

bool is_absolute_or_empty(std::string_view root) {
    return root.empty() || root.front() == '/' || is_windows_style_path(root);
}

// The path's real location when the walk reached a folder on a local disk
// or crossed into a remote mount under another spelling.
std::optional<std::string> real_location(const ScopeWalkResult& walked) {
    if (walked.outcome.is_real() && walked.is_folder) return walked.outcome.path;
    if (walked.outcome.kind == WalkOutcome::Kind::Stopped && walked.entered_mount && walked.rebased)
        return walked.rebased;
    return std::nullopt;
}

} // namespace

std::optional<std::string> RealScope::real_local_folder_path(std::string_view path,
                                                             std::span<const std::string> stop_roots) const {
    const ScopeWalkResult walked = walk_scope_folders(*this, path, stop_roots);
    if (walked.outcome.is_real() && walked.is_folder && differs(walked.outcome.path, path)) return walked.outcome.path;
    return std::nullopt;
}

std::optional<std::string> RealScope::real_folder_path(std::string_view path,
                                                       std::span<const std::string> stop_roots) const {
    const std::optional<std::string> real = real_location(walk_scope_folders(*this, path, stop_roots));
    if (real && differs(*real, path)) return real;
    return std::nullopt;
}

RootChange RealScope::real_root_change(std::string_view path, std::span<const std::string> stop_roots) const {
    const ScopeWalkResult walked = walk_scope_folders(*this, path, stop_roots);
    if (!walked.outcome.is_real() || !walked.is_folder) return {RootChange::Kind::NotFolder, {}};
    if (differs(walked.outcome.path, path)) return {RootChange::Kind::Changed, walked.outcome.path};
    return {RootChange::Kind::Same, {}};
}

std::vector<std::string> RealScope::linked_root_targets(std::span<const std::string> folders) const {
    // A link that leads into another listed folder stops inside it and so is
    // not reported.
    const RealScope inner(
        mounts, [&](std::string_view folder) { return !within_any(folder, folders) && may_enter(folder); },
        list_names);
    std::vector<std::string> targets;
    for (const std::string& folder : folders) {
        const ScopeWalkResult walked = walk_scope_folders(inner, folder, {});
        if (!walked.outcome.is_real() || !walked.is_folder || !differs(walked.outcome.path, folder)) continue;
        const std::string& real = walked.outcome.path;
        if (std::ranges::find(folders, real) != folders.end() || std::ranges::find(targets, real) != targets.end())
            continue;
        targets.push_back(real);
    }
    return targets;
}

std::vector<std::string> rebase_onto_root(std::string_view path, std::string_view real,
                                          std::span<const std::string> roots, const SameEntry& same) {
    const std::string p = trimmed_native_path(path);
    const std::string r = trimmed_native_path(real);
    for (const std::string& root : roots)
        if (path_within_root_by(r, root, same)) return {std::string(path)};
    const std::string_view base = without_trailing_slashes(p);
    std::vector<std::string> out;
    for (const std::string& root : roots) {
        const std::string t = trimmed_native_path(root);
        if (p == r && path_within(t, r)) continue;
        if (t == r || !path_within_root_by(t, r, same)) continue;
        std::string rest;
        std::size_t piece = 0;
        const std::size_t skip = path_piece_count(r);
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = t.find('/', start);
            if (piece >= skip) {
                if (piece > skip) rest += '/';
                rest += t.substr(start, end == std::string::npos ? std::string::npos : end - start);
            }
            ++piece;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        std::string entry = std::string(base) + "/" + rest;
        if (std::ranges::find(out, entry) == out.end()) out.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::string> RealScope::rebased_roots(std::string_view path, const WalkOutcome& outcome,
                                                  std::span<const std::string> roots) const {
    switch (outcome.kind) {
    case WalkOutcome::Kind::Stopped:
    case WalkOutcome::Kind::Failed: return {};
    case WalkOutcome::Kind::Reached: return {std::string(path)};
    case WalkOutcome::Kind::Real: break;
    }
    return rebase_onto_root(path, outcome.path, roots,
                            [this](std::string_view a, std::string_view b) { return same_real_entry(a, b); });
}

std::vector<std::string> RealScope::expand_roots(std::string_view path, std::span<const std::string> roots) const {
    if (std::ranges::none_of(roots, [](const std::string& root) { return is_absolute_or_empty(root); }))
        return {roots.begin(), roots.end()};
    const ScopeWalkResult walked = walk_scope_folders(*this, path, roots);
    return merge_unique_paths(roots, rebased_roots(path, walked.outcome, roots));
}

std::optional<std::string> RealScope::collect_folders(std::string_view folder,
                                                      std::span<const std::string> others) const {
    const std::optional<std::string> real = real_location(walk_scope_folders(*this, folder, others));
    if (!real) return std::nullopt;
    const std::vector<std::string> normal = normalize_root_list(std::span(&*real, 1));
    if (normal.empty()) return std::nullopt;
    return normal.front();
}

RootChange real_root_change_with_mounts(std::string_view path, std::span<const std::string> stop_roots) {
    return RealScope::standard(read_mount_points()).real_root_change(path, stop_roots);
}

std::optional<std::string> real_local_folder_path_with_mounts(std::string_view path,
                                                              std::span<const std::string> stop_roots) {
    return RealScope::standard(read_mount_points()).real_local_folder_path(path, stop_roots);
}

bool same_real_entry_with_mounts(std::string_view a, std::string_view b) {
    return RealScope::standard(read_mount_points()).same_real_entry(a, b);
}

WalkOutcome walk_with_mounts(std::string_view path, std::span<const std::string> stop_roots,
                             const FolderPredicate& may_enter) {
    const RealScope scope(read_mount_points(), may_enter, [](std::string_view folder) { return read_dir_names(folder); });
    return walk_scope_folders(scope, path, stop_roots).outcome;
}

std::vector<std::string> rebased_roots_with_mounts(std::string_view path, const WalkOutcome& outcome,
                                                   std::span<const std::string> roots) {
    // One scope for all the comparisons: the mount table read once, the listings cached.
    return RealScope::standard(read_mount_points()).rebased_roots(path, outcome, roots);
}

std::vector<std::string> absolute_roots_walk(std::string_view path, std::span<const std::string> roots) {
    if (std::ranges::none_of(roots, [](const std::string& root) { return is_absolute_or_empty(root); })) return {};
    const WalkOutcome outcome = walk_with_mounts(path, roots, [](std::string_view) { return true; });
    return rebased_roots_with_mounts(path, outcome, roots);
}

std::vector<std::string> drop_remote_folders(const LocalFileSystem& fs, std::span<const std::string> folders,
                                             std::span<const std::string> mounts) {
    if (mounts.empty()) return {folders.begin(), folders.end()};
    const RealScope scope(
        std::vector<std::string>(mounts.begin(), mounts.end()),
        [&](std::string_view folder) {
            return !within_any(folder, folders) && !fs.timed_probe(folder, std::chrono::seconds(2));
        },
        [&fs](std::string_view folder) { return std::optional<NameSet>(fs.read_dir_names(folder)); });
    std::vector<std::string> kept;
    for (const std::string& folder : folders)
        if (!walk_scope_folders(scope, folder, {}).entered_mount) kept.push_back(folder);
    return kept;
}

RootChange real_scope_with_mounts(std::string_view folder, std::span<const std::string> others) {
    const RealScope scope = RealScope::standard(read_mount_points());
    const std::optional<std::string> real = real_location(walk_scope_folders(scope, folder, others));
    if (!real) return {RootChange::Kind::NotFolder, {}};
    if (differs(*real, folder)) return {RootChange::Kind::Changed, *real};
    return {RootChange::Kind::Same, {}};
}

std::optional<std::string> roots_with_mounts(std::string_view folder, std::span<const std::string> others) {
    const RootChange change = real_scope_with_mounts(folder, others);
    if (change.kind == RootChange::Kind::Changed) return change.path;
    return std::nullopt;
}

} // namespace vorna::core
