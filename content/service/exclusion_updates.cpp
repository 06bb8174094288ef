#include <algorithm>
#include <string>
#include <vector>

#include "content/indexer/folder_lists.h"
#include "content/service/exclusion_locations.h"
#include "content/service/service_loop.h"
#include "core/scope/real_locations.h"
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

bool holds_exact(std::span<const std::string> list, std::string_view text) {
    return std::ranges::find(list, text) != list.end();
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
        // Already applied: only a re-arm still owed is made.
        if (watch_incomplete) rewatch_all_roots();
        return;
    }
    // What the program excluded stays excluded when the settings file is read
    // again before the program has saved it there.
    std::erase_if(added_exclusions, [&](const std::string& entry) { return !holds_path(newest.normalized, entry); });
    for (const std::string& entry : newest.normalized)
        if (!holds_path(in.indexer.context.exclusions, entry) && !holds_path(added_exclusions, entry))
            added_exclusions.push_back(entry);
    apply_exclusion_change(newest);
}

bool ServiceLoop::refresh_exclusion_locations() {
    IndexerContext& context = in.indexer.context;
    const StopCheck stop = make_stop_check();
    auto keep_going = [&stop] { return stop.keep_going(); };
    auto walk = [&](std::string_view entry, std::span<const std::string> list) {
        if (!keep_going()) return std::string(entry);
        std::vector<std::string> others;
        for (const std::string& other : list)
            if (other != entry) others.push_back(other);
        const auto real = core::real_local_folder_path_with_mounts(entry, others);
        return real ? core::native_path(*real) : std::string(entry);
    };
    const std::vector<std::string> old = context.excluded_folders.value_or(std::vector<std::string>{});
    ExclusionLocations found = locate_exclusions({context.exclusions, old, exclusion_locations, walked_locations},
                                                 core::real_scope_with_mounts, walk, keep_going);
    // A result worked out under a list that has been replaced meanwhile, or
    // cut short, is not kept: its stale places stay until the next refresh.
    if (keep_going()) {
        drop_stale_locations(found);
        exclusion_locations = found.locations;
        walked_locations = found.walked;
    }
    if (found.resolved == old) return false;
    // Only a folder that is excluded no longer needs its watches and rows back.
    const bool let_back = std::ranges::any_of(
        old, [&](const std::string& entry) { return std::ranges::find(found.resolved, entry) == found.resolved.end(); });
    context.excluded_folders = std::move(found.resolved);
    return let_back;
}

void ServiceLoop::rewatch_and_rescan_all() {
    rewatch_all_roots();
    mark_every_root_moved();
}

void ServiceLoop::mark_every_root_moved() {
    const double t = now();
    for (const std::string& root : roots) schedule.mark(root, roots_moved, t);
}

void ServiceLoop::apply_exclusion_change(const SetExclusions& change) {
    applied_exclusions = change.generation;
    IndexerContext& context = in.indexer.context;
    const std::vector<std::string> old = context.excluded_folders.value_or(std::vector<std::string>{});
    const bool unchanged =
        core::same_root_set(change.normalized, context.exclusions) &&
        (change.resolved.empty() ||
         (!old.empty() && std::ranges::all_of(change.resolved, [&](const std::string& e) { return holds_exact(old, e); })));
    context.exclusions = change.normalized;
    std::erase_if(exclusion_locations,
                  [&](const LocationPair& pair) { return !holds_exact(context.exclusions, pair.entry); });

    if (unchanged) {
        // The same list may lead elsewhere now (a link re-pointed, a disk unmounted).
        const bool places_dropped = std::ranges::any_of(
            old, [&](const std::string& entry) { return !holds_exact(change.resolved, entry); });
        if (!old.empty() && (change.resolved.empty() || places_dropped) && refresh_exclusion_locations()) {
            rewatch_and_rescan_all();
            return;
        }
        if (watch_incomplete) rewatch_all_roots();
        return;
    }

    context.excluded_folders = change.resolved;
    (void)refresh_exclusion_locations();
    // Only the folders named in the list leave the index by path; the rows
    // under the places they lead to go with the rescans below.
    std::vector<std::string> newly;
    for (const std::string& entry : *context.excluded_folders) {
        if (entry.empty() || !core::is_folder_path_entry(entry) || holds_exact(old, entry)) continue;
        const std::string folded = core::fold_path_case(entry);
        if (std::ranges::any_of(context.exclusions,
                                [&](const std::string& e) { return core::fold_path_case(e) == folded; }))
            newly.push_back(entry);
    }
    if (!newly.empty())
        if (auto cleared = clear_index_paths(*context.index, *context.stopped, newly); !cleared)
            notice(cleared.error().display_text());
    // Excluded trees lose their watches, folders let back in get theirs, and
    // every root is walked again under the new list.
    rewatch_and_rescan_all();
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
    // Resolved as the handle resolves a list it is given, so both ways agree.
    std::vector<std::string> resolved = crawl_roots_with_mounts(normalized);
    apply_exclusion_change(SetExclusions{std::move(normalized), std::move(resolved), generation});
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
    publish_roots(*in.state, *in.crawled_roots, std::move(normalized), std::move(crawled),
                  [this](SetRoots command) { queue.push_front(std::move(command)); });
    apply_pending_settings();
}

} // namespace vorna::content
