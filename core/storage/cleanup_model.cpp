#include "core/storage/cleanup_model.h"

#include <algorithm>

#include "core/store/data_folder.h"
#include "core/stores/kept_paths.h"
#include "core/stores/unreadable_backup.h"
#include "core/text/text_ids.h"

namespace vorna::core {

namespace {

TrashTarget trash_target_of(const CleanupCandidate& candidate, const DirHandle& folder) {
    TrashTarget target{.folder = folder.path(),
                       .name = candidate.entry_name,
                       .fingerprint = candidate.fingerprint,
                       .companion = std::nullopt,
                       .folder_device = folder.identity().device,
                       .folder_inode = folder.identity().inode,
                       .item_device = candidate.identity.device,
                       .item_inode = candidate.identity.inode};
    if (candidate.marker) {
        target.companion = TrashCompanion{candidate.marker->name, candidate.marker->fingerprint,
                                          candidate.marker->identity.device, candidate.marker->identity.inode};
    }
    return target;
}

// Whether the candidate is still exactly what the scan found; its open
// folder when it is.
std::optional<DirHandle> verified_folder(const CleanupCandidate& candidate, const LocalFileSystem& fs) {
    auto folder = fs.open_dir(candidate.parent);
    if (!folder || folder->identity() != candidate.parent_identity) return std::nullopt;
    auto now = folder->child_metadata(candidate.entry_name);
    if (!now || now->kind != FsItemKind::Folder || now->identity() != candidate.identity ||
        now->fingerprint() != candidate.fingerprint) {
        return std::nullopt;
    }
    if (candidate.marker) {
        auto marker = folder->child_metadata(candidate.marker->name);
        if (!marker || marker->kind == FsItemKind::Folder || marker->identity() != candidate.marker->identity ||
            marker->fingerprint() != candidate.marker->fingerprint) {
            return std::nullopt;
        }
    }
    return std::move(*folder);
}

} // namespace

bool CleanupModel::accept_scan_result(std::uint64_t generation, CleanupCandidates candidates) {
    if (generation != scan_generation) return false;
    scan_result = std::make_shared<const CleanupCandidates>(std::move(candidates));
    chosen.clear();
    armed = false;
    return true;
}

bool CleanupModel::is_chosen(const CleanupCandidate& candidate) const {
    return chosen.contains(cleanup_key(candidate));
}

std::vector<CleanupKey> CleanupModel::chosen_keys() const {
    std::vector<CleanupKey> keys;
    for (const auto& [index, candidate] : cleanup_chosen_items(*this)) keys.push_back(cleanup_key(candidate));
    return keys;
}

std::size_t CleanupModel::chosen_count() const { return cleanup_chosen_items(*this).size(); }

std::vector<CleanupRow> CleanupModel::cleanup_rows() const {
    std::vector<CleanupRow> rows;
    if (!scan_result) return rows;
    for (const CleanupCandidate& candidate : *scan_result) {
        rows.push_back(CleanupRow{candidate.path, candidate.fingerprint, candidate.identity, candidate,
                                  is_chosen(candidate)});
    }
    return rows;
}

void CleanupModel::keep_chosen(const std::filesystem::path& data_folder) {
    if (!scan_result) return;
    std::vector<std::string> paths;
    for (const auto& [index, candidate] : cleanup_chosen_items(*this)) paths.push_back(candidate.path);
    // Read and written under the store's lock: another window may keep
    // folders at the same time.
    auto written = change_store_keeping_unreadable<Kept>(kept_paths_file(data_folder),
                                                         [&](Kept& kept) { add_kept_paths(kept.paths, paths); });
    if (!written) {
        status = LocalizedMessage(text::exclusion_list_not_saved).with_failure("error", written.error());
        return;
    }
    CleanupCandidates shown;
    for (const CleanupCandidate& candidate : *scan_result) {
        if (std::ranges::find(paths, candidate.path) == paths.end()) shown.push_back(candidate);
    }
    scan_result = std::make_shared<const CleanupCandidates>(std::move(shown));
    chosen.clear();
    armed = false;
    status.reset();
}

std::filesystem::path kept_paths_file(const std::filesystem::path& data_folder) {
    return core::explorer_folder(data_folder) / "cleanup-kept.json";
}

std::vector<std::pair<std::size_t, CleanupCandidate>> cleanup_chosen_items(const CleanupModel& model) {
    std::vector<std::pair<std::size_t, CleanupCandidate>> items;
    if (!model.scan_result) return items;
    const CleanupCandidates& candidates = *model.scan_result;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (model.is_chosen(candidates[i])) items.emplace_back(i, candidates[i]);
    }
    return items;
}

void toggle_cleanup_choice(CleanupModel& model, const CleanupKey& key) {
    if (!model.scan_result) return;
    const bool shown = std::ranges::any_of(*model.scan_result, [&](const CleanupCandidate& candidate) {
        return cleanup_key(candidate) == key;
    });
    if (!shown) return;
    if (!model.chosen.erase(key)) model.chosen.insert(key);
}

LocalizedMessage TrashRunRefusal::message() const {
    if (reason == Reason::NotFound) return LocalizedMessage(text::cleanup_item_not_found);
    return LocalizedMessage(text::cleanup_item_changed).with_display("name", name);
}

std::expected<TrashRun, TrashRunRefusal> prepare_trash_run(std::span<const CleanupCandidate> candidates,
                                                           std::span<const std::size_t> positions,
                                                           const LocalFileSystem& fs) {
    TrashRun run;
    for (std::size_t position : positions) {
        if (position >= candidates.size()) return std::unexpected(TrashRunRefusal{TrashRunRefusal::Reason::NotFound, {}});
        const CleanupCandidate& candidate = candidates[position];
        auto folder = verified_folder(candidate, fs);
        if (!folder) return std::unexpected(TrashRunRefusal{TrashRunRefusal::Reason::Changed, candidate.name});
        if (std::ranges::find(run.paths, candidate.path) != run.paths.end()) continue;
        run.items.push_back(trash_target_of(candidate, *folder));
        run.paths.push_back(candidate.path);
    }
    return run;
}

FileOperation checked_trash_operation(const TrashRun& run) {
    return FileOperation{.kind = OperationKind::CheckedTrash, .items = run.paths, .trash_targets = run.items};
}

std::optional<TrashRun> CleanupSheet::trash_chosen(CleanupModel& model, const LocalFileSystem& fs) {
    if (!model.armed || !model.scan_result) return std::nullopt;
    std::vector<std::size_t> positions;
    for (const auto& [index, candidate] : cleanup_chosen_items(model)) positions.push_back(index);
    auto run = prepare_trash_run(*model.scan_result, positions, fs);
    if (!run) {
        model.armed = false;
        model.status = run.error().message();
        return std::nullopt;
    }
    return std::move(*run);
}

std::optional<TrashRun> CleanupSheet::press_trash(CleanupModel& model, const LocalFileSystem& fs) {
    if (model.armed) return trash_chosen(model, fs);
    if (model.chosen_count() > 0) model.armed = true;
    return std::nullopt;
}

} // namespace vorna::core
