#include "content/indexer/folder_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "content/indexer/exclusion_markers.h"
#include "content/indexer/removals.h"
#include "content/indexer/root_records.h"
#include "content/indexer/scan_walk.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/scope/root_lists.h"
#include "core/scope/scope_walk.h"

namespace vorna::content {
namespace {

bool is_folder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Removal of a folder that is excluded now.
IndexResult<ScanReport> remove_excluded_folder(const IndexerContext& context, std::string_view root,
                                               std::string_view folder) {
    auto canonical = context.index->meta_value(root_record_key(root));
    if (!canonical) return std::unexpected(canonical.error());
    const std::vector<std::string> mounts =
        nested_mounts(context, root, *canonical ? std::optional<std::string_view>(**canonical) : std::nullopt);
    auto removed = remove_indexed_path(*context.index, context.stopped_flag(), root, mounts, folder);
    if (!removed) return std::unexpected(removed.error());
    ScanReport report;
    report.removed = removed->removed;
    return report;
}

enum class FolderDecision { Scan, Remove, Skip };

FolderDecision decide_folder(const IndexerContext& context, const core::ExcludeRules& rules, std::string_view root,
                             std::string_view folder) {
    core::ExclusionFilter filter = exclusion_filter_for_root(context, root);
    switch (filter.verdict(folder)) {
    case core::ExclusionVerdict::Skipped:
    case core::ExclusionVerdict::Blocked:
        return FolderDecision::Skip;
    case core::ExclusionVerdict::Excluded: {
        if (path_within_any(folder, context.excluded_folder_list())) return FolderDecision::Remove;
        const std::vector<std::string> mounts = context.mounts ? context.mounts() : std::vector<std::string>{};
        const auto check = core::walk_scope_once(*context.fs, context.excluded_folder_list(), mounts, folder);
        return check.check == core::ScopeCheck::Excluded ? FolderDecision::Remove : FolderDecision::Skip;
    }
    case core::ExclusionVerdict::Included:
        break;
    }
    return core::IndexExclusions::is_excluded(rules, root, folder) ? FolderDecision::Remove : FolderDecision::Scan;
}

// Whether a file the walk did not meet has left the folder for good: yes
// when it is excluded now; otherwise unless it lies in a folder the walk
// left out or could not read (every leftover, when that is the scanned
// folder itself), where it keeps its row.
bool leftover_is_gone(std::span<const std::string> excluded_folders, const core::ExcludeRules& rules,
                      std::string_view root, const std::string& path, std::span<const std::string> skip_mounts,
                      const ScanWalkResult& walk) {
    if (path_within_any(path, skip_mounts)) return false;
    if (core::IndexExclusions::is_excluded(rules, root, path)) return true;
    if (path_within_any(path, excluded_folders)) return true;
    return !path_within_any(path, walk.unseen);
}

} // namespace

std::vector<std::string> nested_mounts(const IndexerContext& context, std::string_view folder,
                                       std::optional<std::string_view> canonical_folder) {
    const std::vector<std::string> mounts = context.mounts ? context.mounts() : std::vector<std::string>{};
    if (mounts.empty()) return {};
    return core::mount_for_path(folder, canonical_folder, mounts);
}

std::vector<std::string> excluded_folders_under(const IndexerContext& context, std::string_view folder,
                                                std::optional<std::string_view> canonical_folder) {
    return core::rebase_descendants(folder, canonical_folder, context.excluded_folder_list());
}

IndexResult<ScanReport> scan_folder(const IndexerContext& context, std::string_view root, std::string_view folder,
                                    const BatchOptions& options, const std::atomic<bool>& cancel,
                                    const ProgressSink& progress) {
    const core::ExcludeRules rules = core::ExcludeRules::compile(context.exclusions);
    ScanReport report;
    const auto finish = [&](ScanReport done) -> IndexResult<ScanReport> {
        send_progress(progress, ScanProgress{ScanProgress::Done{done}});
        return done;
    };

    switch (decide_folder(context, rules, root, folder)) {
    case FolderDecision::Skip:
        return finish(ScanReport::new_skipped(folder, root, 0));
    case FolderDecision::Remove: {
        auto removed = remove_excluded_folder(context, root, folder);
        if (!removed) return std::unexpected(removed.error());
        return finish(*removed);
    }
    case FolderDecision::Scan:
        break;
    }

    auto canonical = check_root_identity(*context.index, context.stopped_flag(), root);
    if (!canonical) return std::unexpected(canonical.error());
    // A root that is gone (an unmounted disk, a renamed folder) shows nothing:
    // walking it would read as every file deleted.
    if (!*canonical || !is_folder(**canonical)) return finish(ScanReport::new_skipped(folder, root, 0));
    const std::optional<std::string_view> canonical_view(**canonical);

    auto stamps = context.index->file_stamps_under(folder);
    if (!stamps) return std::unexpected(stamps.error());
    std::set<std::string> pending;
    if (context.embedder) {
        auto queued = context.index->pending_under(folder);
        if (!queued) return std::unexpected(queued.error());
        pending = std::move(*queued);
    }
    std::set<std::string> repage;
    {
        auto queued = context.index->repage_under(folder);
        if (!queued) return std::unexpected(queued.error());
        for (const auto& [path, tries] : *queued)
            if (tries < repage_try_limit) repage.insert(path);
    }

    const bool marker_root = context.is_home_or_fs_root(root);
    const std::vector<std::string> skip_mounts = nested_mounts(context, root, canonical_view);
    const std::vector<std::string> excluded_folders = context.excluded_folder_list();
    const bool media_ready = context.media_available();
    const bool pictures_ready = context.pictures_supported();
    // Asked at the first PDF: asking opens the PDF reader module, which a tree
    // without PDFs never needs.
    std::optional<bool> pdfs_ready;
    const auto pdfs_readable = [&] {
        if (!pdfs_ready) pdfs_ready = context.pdfs_readable();
        return *pdfs_ready;
    };
    const BatchScope scope{.root = root, .canonical_root = *canonical, .skip_mounts = skip_mounts,
                           .pending = pending, .repage = repage};

    std::uint64_t visited = 0, read = 0, indexed = 0;
    std::vector<BatchFile> buffer;
    buffer.reserve(batch_files);
    std::optional<IndexError> batch_error;
    bool batch_cancelled = false;
    // Each full batch is read while the one before it is stored; `indexed`
    // counts the files handed over.
    BatchPipeline pipeline(context, scope, options, cancel, report);
    std::string last_handed; // the last file of the batches handed over
    const auto hand_over = [&]() -> IndexResult<bool> {
        last_handed = buffer.back().entry.path;
        const std::size_t count = buffer.size();
        std::vector<BatchFile> files = std::move(buffer);
        buffer.clear();
        buffer.reserve(batch_files);
        auto done = pipeline.add(std::move(files));
        if (done) indexed += count;
        return done;
    };

    const auto visit = [&](const WalkEntry& entry) {
        ++visited;
        if (visited % finding_interval == 0) send_progress(progress, {visited, read, indexed});
        if (entry.kind != core::FsItemKind::File) return true;
        const auto kind = content_kind_of(entry.name);
        if (!kind) return true;
        const bool handled = (*kind == IndexKind::picture)                                  ? pictures_ready
                             : (*kind == IndexKind::sound || *kind == IndexKind::video) ? media_ready
                             : (*kind == IndexKind::pdf)                                  ? pdfs_readable()
                                                                                          : true;
        const std::string key = core::native_path(entry.path);
        if (!handled) {
            stamps->erase(key); // keeps its rows until the engine is there
            return true;
        }
        ++read;
        std::optional<FileStamp> stored;
        if (auto found = stamps->find(key); found != stamps->end()) {
            stored = found->second;
            stamps->erase(found);
        }
        core::Entry file;
        file.path = entry.path;
        file.size = entry.size;
        file.modified = entry.modified;
        const bool due = !stored || *stored != stamp_of(file) || pending.contains(key) || repage.contains(key);
        if (!due) {
            report.unchanged += 1;
            return true;
        }
        buffer.push_back(BatchFile{.entry = std::move(file), .kind = *kind, .indexed = stored});
        if (buffer.size() < batch_files) return true;
        auto done = hand_over();
        if (!done) {
            batch_error = done.error();
            return false;
        }
        send_progress(progress, {visited, read, indexed});
        if (!*done) {
            batch_cancelled = true;
            return false;
        }
        return true;
    };

    const ScanWalkSetup setup{.root = root,
                              .rules = &rules,
                              .excluded_folders = excluded_folders,
                              .skip_mounts = skip_mounts,
                              .include_hidden = context.flag,
                              .refuse_folder = [marker_root](std::string_view path) {
                                  return marker_root && is_noindex_folder(path);
                              },
                              .cancel = &cancel};
    const ScanWalkResult walk = walk_scan_folder(folder, setup, visit);
    if (batch_error) return std::unexpected(*batch_error);
    report.messages.insert(report.messages.end(), walk.messages.begin(), walk.messages.end());
    if (batch_cancelled || walk.cancelled || cancel.load()) {
        // What the batch being read had read before the cancel is kept, as
        // for any batch a cancel cuts short.
        if (auto done = pipeline.finish(); !done) return std::unexpected(done.error());
        report.cancelled = true;
        return finish(report);
    }
    report.whole_root = core::path_key(folder) == core::path_key(root);

    std::vector<std::string> gone;
    for (const auto& [path, stamp] : *stamps)
        if (leftover_is_gone(excluded_folders, rules, root, path, skip_mounts, walk))
            gone.push_back(path);
    if (!gone.empty()) {
        auto removed = context.index->with_write_txn_roots(context.stopped_flag(), root, skip_mounts, gone);
        if (!removed) return std::unexpected(removed.error());
        report.removed = *removed;
    }
    const std::uint64_t total = indexed + buffer.size();
    send_progress(progress, ScanProgress{ScanProgress::Indexing{total, report.removed}});

    if (!buffer.empty() || pipeline.waiting() > 0) {
        const std::string name(core::path_file_name(buffer.empty() ? last_handed : buffer.back().entry.path));
        auto done = buffer.empty() ? IndexResult<bool>(true) : hand_over();
        if (done && *done) done = pipeline.finish();
        if (!done) return std::unexpected(done.error());
        if (!*done) report.cancelled = true;
        send_progress(progress, ScanProgress{ScanProgress::Current{name, total, total}});
    }
    return finish(report);
}

} // namespace vorna::content
