#include "content/indexer/rescan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "content/indexer/exclusion_markers.h"
#include "content/indexer/folder_scan.h"
#include "content/indexer/removals.h"
#include "content/indexer/root_records.h"
#include "content/indexer/scan_walk.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/scope/scope_walk.h"

namespace vorna::content {
namespace {

// The item's own status, links not followed.
std::expected<struct stat, core::FsError> link_status(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::unexpected(core::FsError::os(errno));
    return status;
}

// The path and its parents up to the root (the root left out); none when the
// parents run out first.
std::optional<std::vector<std::string>> chain_below_root(std::string_view path, std::string_view root) {
    const std::string root_key = core::path_key(root);
    std::vector<std::string> chain;
    std::optional<std::string> current(path);
    while (current && core::path_key(*current) != root_key) {
        chain.push_back(*current);
        current = core::path_parent(*current);
    }
    if (!current) return std::nullopt;
    return chain;
}

bool same_identity(const core::LocalFileSystem& fs, std::string_view a, std::string_view b) {
    const auto first = fs.identity(a);
    const auto second = fs.identity(b);
    return first && second && *first == *second;
}

} // namespace

IndexResult<ScanReport> rescan_file(const IndexerContext& context, std::string_view root,
                                    const std::optional<std::string>& canonical_root, std::string_view path,
                                    std::span<const std::string> skip_mounts, const std::atomic<bool>& cancel) {
    ScanReport report;
    const auto kind = content_kind_of(core::path_file_name(path));
    if (!kind) return report;
    const auto status = link_status(std::string(path));
    if (!status) return report;
    if (!S_ISREG(status->st_mode))
        return remove_indexed_path(*context.index, context.stopped_flag(), root, skip_mounts, path);

    core::Entry entry;
    entry.path = std::string(path);
    entry.size = static_cast<std::uint64_t>(status->st_size);
    entry.modified = core::epoch_seconds(status->st_mtim.tv_sec, status->st_mtim.tv_nsec).value_or(0.0);
    const FileStamp now = stamp_of(entry);

    auto stamp = context.index->file_stamp(path);
    if (!stamp) return std::unexpected(stamp.error());
    const bool same = *stamp && **stamp == now;
    bool in_repage = false, in_pending = false, due = false;
    if (same) {
        auto queued = context.index->needs_repage(path);
        if (!queued) return std::unexpected(queued.error());
        in_repage = *queued;
    }
    if (context.embedder) {
        auto queued = context.index->is_pending(path);
        if (!queued) return std::unexpected(queued.error());
        in_pending = *queued;
    }
    if (same) {
        auto queued = context.index->repage_due(path);
        if (!queued) return std::unexpected(queued.error());
        due = *queued;
    }
    if (same && !due && !in_pending) {
        report.unchanged = 1;
        return report;
    }
    if (*kind == IndexKind::picture && !context.pictures_supported()) return report;
    if (*kind == IndexKind::pdf && !context.pdfs_readable()) return report;
    if ((*kind == IndexKind::sound || *kind == IndexKind::video) && !context.media_available()) return report;

    const core::ScopeWalker walker{.mounts = {skip_mounts.begin(), skip_mounts.end()}};
    auto extraction = extract_batch_file(context, canonical_root, root, walker, path, *kind, cancel);
    if (in_repage) {
        if (!extraction && cancel.load()) return report;
        std::optional<std::string> text = extraction ? extraction->text : std::nullopt;
        const auto vector = in_pending ? embed_text(context, text) : std::nullopt;
        auto stored = context.index->with_write_txn_repage(context.stopped_flag(), path,
                                                           static_cast<std::uint64_t>(now.size), now.modified, text,
                                                           vector, in_pending);
        if (!stored) return std::unexpected(stored.error());
        (*stored ? report.updated : report.without_text) = 1;
        return report;
    }
    if (!extraction) {
        report.without_text = 1;
        return report;
    }
    const bool has_text = extraction->text.has_value();
    auto vector = embed_text(context, extraction->text);
    auto stored = context.index->with_write_txn_store(context.stopped_flag(), path, *stamp,
                                                      expected_pending_for(context, in_pending), now,
                                                      store_request_for(context, std::move(*extraction),
                                                                        std::move(vector)));
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) {
        report.unchanged = 1;
        return report;
    }
    (*stamp ? report.updated : report.added) = 1;
    if (!has_text) report.without_text = 1;
    return report;
}

IndexResult<ScanReport> rescan_paths(const IndexerContext& context, std::string_view root,
                                     std::span<const std::string> paths, const BatchOptions& options,
                                     const std::atomic<bool>& cancel, const ProgressSink& progress) {
    ScanReport report;
    core::ExclusionFilter filter = exclusion_filter_for_root(context, root);
    if (filter.verdict(root) != core::ExclusionVerdict::Included) return report;

    auto canonical = check_root_identity(*context.index, context.stopped_flag(), root);
    if (!canonical) return std::unexpected(canonical.error());
    const std::optional<std::string_view> canonical_view =
        *canonical ? std::optional<std::string_view>(**canonical) : std::nullopt;

    const bool marker_root = context.is_home_or_fs_root(root);
    const std::vector<std::string> skip_mounts = nested_mounts(context, root, canonical_view);
    const std::vector<std::string> excluded = excluded_folders_under(context, root, canonical_view);
    const std::vector<std::string> excluded_folders = context.excluded_folder_list();
    const core::ExcludeRules rules = core::ExcludeRules::compile(context.exclusions);
    const auto remove = [&](std::string_view path) {
        return remove_indexed_path(*context.index, context.stopped_flag(), root, skip_mounts, path);
    };

    for (const std::string& path : paths) {
        if (cancel.load()) {
            report.cancelled = true;
            break;
        }
        const bool below_mount = std::ranges::any_of(skip_mounts, [&](const std::string& mount) {
            return core::mount_prefix_match(path, mount).has_value();
        });
        if (below_mount || path_within_any(path, excluded) || core::IndexExclusions::is_excluded(rules, root, path) ||
            filter.verdict(path) != core::ExclusionVerdict::Included || !core::path_key_within(path, root))
            continue;
        const auto chain = chain_below_root(path, root);
        if (!chain || chain->empty()) continue;
        if (!core::path_within(path, root)) {
            // Within the root only by comparison key: the spelling must lead to the same folder.
            const std::string top_parent = core::path_parent(chain->back()).value_or(path);
            const auto in_scope = [&](std::string_view p) {
                return core::walk_scope_once(*context.fs, excluded_folders, skip_mounts, p).check ==
                       core::ScopeCheck::InScope;
            };
            if (!in_scope(root) || !in_scope(top_parent) || !same_identity(*context.fs, root, top_parent)) continue;
        }

        IndexResult<ScanReport> sub = ScanReport{};
        core::ScopeCheck scope_check = core::walk_scope_once(*context.fs, excluded_folders, skip_mounts, path).check;
        // The scope walk cannot examine a path that is gone; that path is
        // what the steps below remove.
        if (scope_check == core::ScopeCheck::Unreadable) {
            const auto status = link_status(path);
            if (!status && is_missing_error(status.error())) scope_check = core::ScopeCheck::InScope;
        }
        switch (scope_check) {
        case core::ScopeCheck::Unreadable:
        case core::ScopeCheck::Invalid:
            report.skipped += 1;
            continue;
        case core::ScopeCheck::Excluded:
            sub = remove(path);
            break;
        case core::ScopeCheck::InScope: {
            bool unreadable = false, broken = false, marked = false;
            for (std::size_t i = 0; i < chain->size(); ++i) {
                if (marker_root && is_noindex_folder((*chain)[i])) marked = true;
                if (i == 0) continue; // the path itself
                const auto status = link_status((*chain)[i]);
                if (!status) {
                    if (is_missing_error(status.error())) broken = true;
                    else unreadable = true;
                } else if (!S_ISDIR(status->st_mode)) {
                    broken = true;
                }
            }
            if (unreadable) {
                report.skipped += 1;
                continue;
            }
            if (marked || broken) {
                sub = remove(path);
                break;
            }
            const auto status = link_status(path);
            if (!status) {
                if (is_missing_error(status.error())) sub = remove(path);
                else sub = ScanReport{.skipped = 1};
            } else if (S_ISDIR(status->st_mode)) {
                // A file that became a folder leaves its own row behind, which
                // the folder's scan (of what lies below it) would not see.
                sub = remove_indexed_file(*context.index, context.stopped_flag(), path);
                if (!sub) return std::unexpected(sub.error());
                auto scanned = scan_folder(context, root, path, options, cancel, progress);
                if (!scanned) return std::unexpected(scanned.error());
                sub->merge(*scanned);
            } else {
                sub = rescan_file(context, root, *canonical, path, skip_mounts, cancel);
            }
            break;
        }
        }
        if (!sub) return std::unexpected(sub.error());
        report.merge(*sub);
        if (sub->cancelled) break;
    }
    return report;
}

} // namespace vorna::content
