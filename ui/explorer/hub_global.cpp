#include "ui/explorer/hub_global.h"

#include <algorithm>

namespace vorna::ui {

namespace {

core::TrashError unavailable() {
    return core::TrashError::plain(
        core::FsError::with_message(base::ErrorKind::Unsupported, "휴지통을 아직 쓸 수 없습니다"));
}

} // namespace

void CutPasteLedger::remove_view_entries(std::uint64_t view_id) {
    std::erase_if(pending, [&](const PendingCut& entry) { return entry.view_id == view_id && !entry.claimed; });
}

std::vector<kelv::WeakEntity<ExplorerView>> SharedHub::live_views() {
    std::lock_guard lock(registry_mutex);
    std::erase_if(registry, [](const RegisteredView& entry) { return !entry.view.is_alive(); });
    std::vector<kelv::WeakEntity<ExplorerView>> views;
    for (const RegisteredView& entry : registry) views.push_back(entry.view);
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
    if (data_folder) hub->journal = std::make_shared<core::JournalStore>(core::transfer_recovery_folder(data_folder->string()));
    hub->transfers = std::make_unique<core::TransferHub>(*hub->fs, *hub->trash, hub->journal);
    return hub;
}

std::atomic<std::uint64_t>& running_file_operations() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

} // namespace vorna::ui
