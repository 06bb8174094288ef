// What all explorer windows of the process share: the transfer hub (its
// rows, jobs and Undo history) with the requests of its waiting and running
// rows and its one worker, the registry of open views, the cut-and-paste
// ledger that keeps a cut pasted once from being pasted again, and the order
// of the writes to the system clipboard.
// The first window creates it as an application global; each part has its
// own lock, taken briefly and never two at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <map>
#include <string_view>

#include "core/stores/tag_store.h"
#include "core/transfer/journal_store.h"
#include "core/transfers/transfer_hub.h"
#include "kelv/app/entity.h"
#include "platform/probes/path_inside.h"
#include "ui/explorer/clipboard_writes.h"

namespace kelv {
class App;
} // namespace kelv

namespace vorna::ui {

struct ExplorerView;

// A cut waiting to be pasted from one window.
struct PendingCut {
    std::optional<std::uint64_t> stamp; // the clipboard's change stamp when the paste began
    std::vector<std::string> paths;
    std::uint64_t number = 0;
    std::uint64_t view_id = 0;
    bool claimed = false; // a queued move owns it now
    bool checking = false; // its paste still looks for taken names: no later command drops it
};

struct CutPasteLedger {
    std::optional<std::uint64_t> own_stamp;       // the clipboard's stamp after this program's last cut paste
    std::optional<std::uint64_t> last_read_stamp; // the stamp the last paste read
    std::vector<std::string> consumed;            // paths a completed cut paste already moved
    std::vector<PendingCut> pending;
    std::uint64_t counter = 0;

    void forget_consumed_and_own_stamp() {
        consumed.clear();
        own_stamp.reset();
    }
    // Drops the view's unclaimed entries, keeping the others in order (and
    // those whose paste still checks its names).
    void remove_view_entries(std::uint64_t view_id);
    // The view's newest unclaimed entry now belongs to a paste that checks
    // its names; its number, or none.
    std::optional<std::uint64_t> hold_for_check(std::uint64_t view_id);
    // The unclaimed entry with that number is held for a check again (an
    // answered question hands its paste's entry on); whether it is there.
    bool hold_entry(std::uint64_t number);
    // The entry with that number is no longer held for a check.
    void release_entry(std::uint64_t number);
    // The paths another paste has taken under this clipboard stamp: held for
    // a check, or claimed by a move not yet ended. A paste leaves them out,
    // so that a cut is moved once, by the paste that took it.
    std::vector<std::string> taken_paths(std::optional<std::uint64_t> stamp) const;
    // The view's newest unclaimed entry holding exactly these paths (in any
    // order, compared by path key) becomes claimed; its number, or none.
    std::optional<std::uint64_t> claim_view_entry(std::uint64_t view_id, const std::vector<std::string>& paths);
    // Drops the claimed entry with that number.
    void remove_claimed_entry(std::uint64_t number);
    // The paths a finished move of the claimed entry carried away count as
    // pasted, under the stamp the entry was cut with.
    void record_moved(std::uint64_t number, const std::vector<std::string>& paths);
};

// One copy or move request of a window, shared by the rows it queued.
struct TransferBatch {
    std::optional<std::uint64_t> cut_entry; // the ledger entry a pasted cut's move claimed
    std::vector<std::string> items;         // as requested, nested items included
    std::vector<std::string> folders;       // the top-level items that are folders
    // Items inside one of `folders` only when letter case is ignored.
    std::vector<std::string> nested;
    core::OperationKind kind = core::OperationKind::Copy;
    kelv::WeakEntity<ExplorerView> origin;
    core::UiLanguage language = core::UiLanguage::English; // the origin's, for a failure shown elsewhere
    std::shared_ptr<core::TagSource> tags;                 // the origin's, which follow moved and copied items
    std::atomic<std::uint64_t> remaining{0};               // rows not yet ended
    // A scripted run's destination as it was checked when queued: a row runs
    // only while its destination is still that folder inside the run's root.
    std::optional<platform::CheckedFolder> checked_destination;
};

struct RegisteredView {
    std::uint64_t view_id = 0;
    kelv::WeakEntity<ExplorerView> view;
};

struct SharedHub : std::enable_shared_from_this<SharedHub> {
    // Held for the hub, which keeps references to them.
    std::shared_ptr<const core::LocalFileSystem> fs;
    std::shared_ptr<const core::PlatformTrash> trash;
    std::shared_ptr<const core::JournalStore> journal;
    std::unique_ptr<core::TransferHub> transfers;

    std::mutex registry_mutex;
    std::vector<RegisteredView> registry;

    std::mutex ledger_mutex;
    CutPasteLedger ledger;

    ClipboardWrites clipboard_writes; // every window's copies, in order

    // The request of each waiting or running row, by row id.
    std::mutex batch_mutex;
    std::map<std::uint64_t, std::shared_ptr<TransferBatch>> batches;
    // True while the one worker that runs every window's rows exists.
    std::atomic<bool> worker_running{false};

    // Starts the worker unless it runs (background_tasks.cpp).
    void ensure_worker(kelv::App& app);
    // Releases the requests of rows that ended or left the hub.
    void prune_batches();
    // One row of the request ended: the last one gives back its cut entry.
    void job_done(TransferBatch& batch);
    // Redraws every open window; closed ones leave the registry.
    void notify_views(kelv::App& app);
    // The steering of the Transfer Queue sheet; a row that has moved on is left as it is.
    void cancel_queued(kelv::App& app, std::uint64_t row_id);
    void cancel_running(kelv::App& app, std::uint64_t row_id);
    void move_to_front(kelv::App& app, std::uint64_t row_id);
    void set_paused(kelv::App& app, bool paused);
    // The answer to the row waiting for a conflict choice; the text when no
    // such row waits (nothing changed).
    std::optional<std::string_view> resolve_conflict(kelv::App& app, std::uint64_t row_id, core::ConflictAnswer answer);

    template <class F> auto with_ledger(F&& f) {
        std::lock_guard lock(ledger_mutex);
        return f(ledger);
    }
    // The views still alive, oldest first.
    std::vector<kelv::WeakEntity<ExplorerView>> live_views();
};

// The application global.
struct HubGlobal {
    std::shared_ptr<SharedHub> hub;
};

// A Trash that refuses everything: stands in until the platform's Trash is
// handed in, so that nothing is ever deleted in its place.
class UnavailableTrash final : public core::PlatformTrash {
  public:
    core::TrashResult<core::TrashTicket> trash(std::string_view path) const override;
    core::TrashResult<core::TrashTicket> trash_from(std::string_view path, std::string_view original) const override;
    core::FsResult<void> restore(const core::TrashTicket& ticket) const override;
};

// The hub of the process, made from the first window's services.
std::shared_ptr<SharedHub> make_shared_hub(std::shared_ptr<const core::LocalFileSystem> fs,
                                           std::shared_ptr<const core::PlatformTrash> trash,
                                           const std::optional<std::filesystem::path>& data_folder);

// Background file work in progress in the whole process: undos, file
// operations and transfers. The self-update waits for it to reach zero.
std::atomic<std::uint64_t>& running_file_operations();

// Counts one piece of background file work while it lives.
class FileWorkGuard {
  public:
    FileWorkGuard() { running_file_operations().fetch_add(1); }
    ~FileWorkGuard() {
        if (active_) running_file_operations().fetch_sub(1);
    }
    FileWorkGuard(FileWorkGuard&& other) noexcept : active_(std::exchange(other.active_, false)) {}
    FileWorkGuard(const FileWorkGuard&) = delete;
    FileWorkGuard& operator=(const FileWorkGuard&) = delete;
    FileWorkGuard& operator=(FileWorkGuard&&) = delete;
    void release() {
        if (std::exchange(active_, false)) running_file_operations().fetch_sub(1);
    }

  private:
    bool active_ = true;
};

} // namespace vorna::ui
