#include <string>
#include <vector>

#include "content/indexer/folder_lists.h"
#include "content/service/service_loop.h"
#include "core/path/path.h"
#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"
#include "core/stores/index_settings.h"

namespace vorna::content {

namespace {

// Every row at or below the folders leaves the index in one transaction;
// root records stay, since the roots themselves are still configured.
IndexResult<bool> clear_index_paths(ContentIndex& index, const std::atomic<bool>& ended,
                                    const std::vector<std::string>& folders) {
    auto cleared = index.with_write_txn(ended, [&](IndexTxn& txn) -> IndexResult<bool> {
        for (const std::string& folder : folders) {
            if (auto r = txn.remove_file(folder); !r) return std::unexpected(r.error());
            if (auto r = txn.remove_files_under(folder, {}); !r) return std::unexpected(r.error());
        }
        return true;
    });
    if (!cleared) return cleared;
    if (auto purged = index.mark_purge_pending(); !purged) return std::unexpected(purged.error());
    return true;
}

bool holds_path(const std::vector<std::string>& list, std::string_view path) {
    return std::ranges::any_of(list, [&](const std::string& entry) { return core::path_text_eq(entry, path); });
}

} // namespace

StopCheck ServiceLoop::make_stop_check() const {
    return StopCheck(in.indexer.context.exclusions, in.state, recheck, applied_exclusions,
                     in.options.settings_source);
}

void ServiceLoop::apply_exclusion_updates(const SetExclusions& command) {
    // Only the newest change counts; every other command keeps its place.
    SetExclusions newest = take_newest(command);
    if (newest.generation <= applied_exclusions) {
        // The same list may lead elsewhere now (a link re-pointed, a disk mounted).
        if (refresh_exclusion_locations()) {
            rewatch_all_roots();
            const double t = now();
            for (const std::string& root : roots) schedule.mark(root, roots_moved, t);
        } else if (watch_incomplete) {
            rewatch_all_roots();
        }
        return;
    }
    // What the program excluded stays excluded when the settings file is read
    // again before the program has saved it there.
    std::erase_if(added_exclusions, [&](const std::string& entry) { return !holds_path(newest.normalized, entry); });
    for (const std::string& entry : newest.normalized)
        if (!holds_path(in.indexer.context.exclusions, entry) && !holds_path(added_exclusions, entry))
            added_exclusions.push_back(entry);
    apply_exclusion_list(newest.normalized, newest.generation);
}

bool ServiceLoop::refresh_exclusion_locations() {
    IndexerContext& context = in.indexer.context;
    std::vector<std::string> folders;
    for (const std::string& entry : context.exclusions)
        if (!entry.empty() && core::is_folder_path_entry(entry)) folders.push_back(entry);
    std::vector<std::string> resolved = crawl_roots_with_mounts(folders);
    // Patterns keep applying beside the resolved folders; they are added
    // before comparing, as the stored list holds them too.
    for (const std::string& entry : context.exclusions)
        if (!entry.empty() && !core::is_folder_path_entry(entry)) resolved.push_back(entry);
    const std::vector<std::string> old = context.excluded_folders.value_or(std::vector<std::string>{});
    if (resolved == old) return false;
    // Only a folder that is excluded no longer needs its watches and rows back.
    const bool let_back = std::ranges::any_of(old, [&](const std::string& entry) {
        return std::ranges::find(resolved, entry) == resolved.end();
    });
    context.excluded_folders = std::move(resolved);
    return let_back;
}

void ServiceLoop::apply_exclusion_list(const std::vector<std::string>& list, std::uint64_t generation) {
    applied_exclusions = generation;
    IndexerContext& context = in.indexer.context;
    const std::vector<std::string> old = context.exclusions;
    context.exclusions = list;
    context.excluded_folders.reset();
    (void)refresh_exclusion_locations();

    std::vector<std::string> newly;
    for (const std::string& entry : list)
        if (!entry.empty() && core::is_folder_path_entry(entry) && std::ranges::find(old, entry) == old.end())
            newly.push_back(entry);
    if (!newly.empty())
        if (auto cleared = clear_index_paths(*context.index, *context.stopped, newly); !cleared)
            notice(cleared.error().display_text());

    // Excluded trees lose their watches, folders let back in get theirs, and
    // every root is walked again under the new list.
    rewatch_all_roots();
    const double t = now();
    for (const std::string& root : roots) schedule.mark(root, roots_moved, t);
}

void ServiceLoop::follow_exclusion_source() {
    ExclusionSource* source = in.options.settings_source.get();
    if (!source) return;
    bool force = false;
    {
        std::lock_guard lock(recheck->mutex);
        force = recheck->recheck_exclusions;
    }
    auto answer = source->current_exclusions(force);
    if (!answer) return; // unchanged, or unreadable: a forced read is tried again next turn
    {
        std::lock_guard lock(recheck->mutex);
        recheck->recheck_exclusions = false;
    }
    std::vector<std::string> normalized = core::normalize_root_list(*answer);
    std::erase_if(added_exclusions, [&](const std::string& entry) { return holds_path(normalized, entry); });
    normalized.insert(normalized.end(), added_exclusions.begin(), added_exclusions.end());
    if (core::same_root_set(normalized, in.indexer.context.exclusions)) return;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(in.state->mutex);
        generation = ++in.state->state.exclusion_generation;
        in.state->state.cancel->store(true);
    }
    apply_exclusion_list(normalized, generation);
}

void ServiceLoop::follow_saved_roots() {
    ExclusionSource* source = in.options.settings_source.get();
    if (!source) return;
    auto saved = source->take_saved_roots();
    if (!saved) return;
    std::vector<std::string> normalized = core::normalize_root_list(*saved);
    if (core::same_root_set(normalized, in.roots)) return;
    // Taken as the handle takes a new root list: a newer generation, so the
    // running work stops and a later list through the handle still wins.
    std::vector<std::string> crawled = crawl_roots_with_mounts(normalized);
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(in.state->mutex);
        generation = ++in.state->state.generation;
        in.state->state.roots = normalized;
        in.state->state.cancel->store(true);
    }
    {
        std::unique_lock write(in.crawled_roots->lock);
        in.crawled_roots->list = crawled;
    }
    queue.push_front(SetRoots{std::move(crawled), std::move(normalized), generation});
    apply_pending_settings();
}

} // namespace vorna::content
