#include "ui/explorer/hub_global.h"

#include <algorithm>
#include <set>

#include "core/path/path.h"
#include "kelv/app/app.h"

namespace vorna::ui {

namespace {

core::TrashError unavailable() {
    return core::TrashError::plain(
        core::FsError::with_message(base::ErrorKind::Unsupported, "휴지통을 아직 쓸 수 없습니다"));
}

} // namespace

void CutPasteLedger::remove_view_entries(std::uint64_t view_id) {
    std::erase_if(pending, [&](const PendingCut& entry) {
        return entry.view_id == view_id && !entry.claimed && !entry.checking;
    });
}

std::optional<std::uint64_t> CutPasteLedger::hold_for_check(std::uint64_t view_id) {
    for (auto entry = pending.rbegin(); entry != pending.rend(); ++entry) {
        if (entry->claimed || entry->checking || entry->view_id != view_id) continue;
        entry->checking = true;
        return entry->number;
    }
    return std::nullopt;
}

bool CutPasteLedger::hold_entry(std::uint64_t number) {
    for (PendingCut& entry : pending) {
        if (entry.number != number || entry.claimed) continue;
        entry.checking = true;
        return true;
    }
    return false;
}

void CutPasteLedger::release_entry(std::uint64_t number) {
    for (PendingCut& entry : pending)
        if (entry.number == number) entry.checking = false;
}

std::vector<std::string> CutPasteLedger::taken_paths(std::optional<std::uint64_t> stamp) const {
    std::vector<std::string> taken;
    for (const PendingCut& entry : pending) {
        if (!entry.claimed && !entry.checking) continue;
        if (entry.stamp && stamp && *entry.stamp != *stamp) continue;
        taken.insert(taken.end(), entry.paths.begin(), entry.paths.end());
    }
    return taken;
}

std::optional<std::uint64_t> CutPasteLedger::claim_view_entry(std::uint64_t view_id,
                                                              const std::vector<std::string>& paths) {
    std::multiset<std::string> wanted;
    for (const std::string& path : paths)
        wanted.insert(core::path_key(path));
    for (auto entry = pending.rbegin(); entry != pending.rend(); ++entry) {
        if (entry->claimed || entry->view_id != view_id || entry->paths.size() != paths.size()) continue;
        std::multiset<std::string> held;
        for (const std::string& path : entry->paths)
            held.insert(core::path_key(path));
        if (held != wanted) continue;
        entry->claimed = true;
        return entry->number;
    }
    return std::nullopt;
}

void CutPasteLedger::remove_claimed_entry(std::uint64_t number) {
    std::erase_if(pending, [&](const PendingCut& entry) { return entry.claimed && entry.number == number; });
}

void CutPasteLedger::record_moved(std::uint64_t number, const std::vector<std::string>& paths) {
    const auto entry = std::ranges::find_if(
        pending, [&](const PendingCut& candidate) { return candidate.claimed && candidate.number == number; });
    if (entry == pending.end() || paths.empty()) return;
    // A cut under another stamp is another clipboard: what it moved starts afresh.
    if (entry->stamp && own_stamp && *own_stamp != *entry->stamp) consumed.clear();
    consumed.insert(consumed.end(), paths.begin(), paths.end());
    if (entry->stamp) own_stamp = entry->stamp;
}

void SharedHub::prune_batches() {
    std::set<std::uint64_t> active;
    for (const core::TransferRow& row : transfers->snapshot().rows) {
        if (row.state == core::RowState::Queued || row.state == core::RowState::Running ||
            row.state == core::RowState::Waiting) {
            active.insert(row.id);
        }
    }
    std::vector<std::shared_ptr<TransferBatch>> ended;
    {
        std::lock_guard lock(batch_mutex);
        for (auto entry = batches.begin(); entry != batches.end();) {
            if (active.contains(entry->first)) {
                ++entry;
                continue;
            }
            ended.push_back(std::move(entry->second));
            entry = batches.erase(entry);
        }
    }
    for (const std::shared_ptr<TransferBatch>& batch : ended)
        job_done(*batch);
}

void SharedHub::job_done(TransferBatch& batch) {
    if (batch.remaining.fetch_sub(1) != 1) return;
    if (batch.cut_entry) with_ledger([&](CutPasteLedger& ledger) { ledger.remove_claimed_entry(*batch.cut_entry); });
}

void SharedHub::notify_views(kelv::App& app) {
    for (const kelv::WeakEntity<ExplorerView>& view : live_views())
        app.notify(view.id());
}

void SharedHub::cancel_queued(kelv::App& app, std::uint64_t row_id) {
    transfers->cancel_queued(row_id);
    prune_batches();
    notify_views(app);
}

void SharedHub::cancel_running(kelv::App& app, std::uint64_t row_id) {
    if (transfers->cancel_running(row_id)) notify_views(app);
}

void SharedHub::move_to_front(kelv::App& app, std::uint64_t row_id) {
    transfers->promote(row_id);
    notify_views(app);
}

void SharedHub::set_paused(kelv::App& app, bool paused) {
    transfers->set_paused(paused);
    if (!paused) ensure_worker(app);
    notify_views(app);
}

std::optional<std::string_view> SharedHub::resolve_conflict(kelv::App& app, std::uint64_t row_id,
                                                            core::ConflictAnswer answer) {
    if (transfers->answer_conflict(row_id, answer)) return core::transfer_text::no_conflict_waiting;
    prune_batches();
    ensure_worker(app);
    notify_views(app);
    return std::nullopt;
}

std::vector<kelv::WeakEntity<ExplorerView>> SharedHub::live_views() {
    std::lock_guard lock(registry_mutex);
    std::erase_if(registry, [](const RegisteredView& entry) { return !entry.view.is_alive(); });
    std::vector<kelv::WeakEntity<ExplorerView>> views;
    for (const RegisteredView& entry : registry)
        views.push_back(entry.view);
    return views;
}

core::TrashResult<core::TrashTicket> UnavailableTrash::trash(std::string_view) const {
    return std::unexpected(unavailable());
}

core::TrashResult<core::TrashTicket> UnavailableTrash::trash_from(std::string_view, std::string_view) const {
    return std::unexpected(unavailable());
}

core::FsResult<void> UnavailableTrash::restore(const core::TrashTicket&) const {
    return std::unexpected(unavailable().error);
}

std::shared_ptr<SharedHub> make_shared_hub(std::shared_ptr<const core::LocalFileSystem> fs,
                                           std::shared_ptr<const core::PlatformTrash> trash,
                                           const std::optional<std::filesystem::path>& data_folder) {
    auto hub = std::make_shared<SharedHub>();
    hub->fs = std::move(fs);
    hub->trash = trash ? std::move(trash) : std::make_shared<UnavailableTrash>();
    if (data_folder)
        hub->journal = std::make_shared<core::JournalStore>(core::transfer_recovery_folder(data_folder->string()));
    hub->transfers = std::make_unique<core::TransferHub>(*hub->fs, *hub->trash, hub->journal);
    // A job left waiting on a share that stopped answering may outlive the hub.
    hub->transfers->keep_alive(std::make_shared<std::pair<std::shared_ptr<const core::LocalFileSystem>,
                                                          std::shared_ptr<const core::PlatformTrash>>>(hub->fs, hub->trash));
    return hub;
}

std::atomic<std::uint64_t>& running_file_operations() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

} // namespace vorna::ui
