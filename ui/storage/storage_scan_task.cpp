// The storage view's measurement: started for the folder the window hands
// over, run on the background executor, and taken only when it was neither
// cancelled nor overtaken by another folder.
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/storage/storage_view.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

StorageView StorageView::make(std::shared_ptr<const core::LocalFileSystem> fs) {
    StorageView view;
    view.fs = std::move(fs);
    return view;
}

void StorageView::follow(Inputs next, Cx& cx) {
    inputs = std::move(next);
    if (!inputs.folder) {
        if (folder) stop_scan();
        return;
    }
    if (folder != inputs.folder) start_scan(*inputs.folder, cx);
}

void StorageView::stop_scan() {
    scan.stop();
    folder.reset();
    volumes.clear();
    entries.reset();
    error.reset();
    bytes_sum = 0;
    list.reset_heights();
}

void StorageView::start_scan(std::string next, Cx& cx) {
    stop_scan();
    folder = next;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    StorageScanRequest request{.folder = std::move(next), .cancel = cancel, .mount_table = mount_table};
    kelv::Task<void> task = cx.spawn(
        [weak = cx.weak_entity(), disk = fs, request = std::move(request)](kelv::AsyncApp& app) -> kelv::Task<void> {
            auto job = app.background().spawn([disk, request] { return storage_scan_job(*disk, request); });
            StorageScanResult result = co_await job;
            if (result.cancelled) co_return;
            weak.update(app.app(), [&](StorageView& view, Cx& cx) { view.apply_scan(std::move(result), cx); });
        });
    scan = StorageScanSlot(std::move(cancel), std::move(task));
    cx.notify();
}

void StorageView::apply_scan(StorageScanResult result, Cx& cx) {
    // The view has moved on to another folder, or shows none.
    if (!folder || *folder != result.folder) return;
    volumes = std::move(result.volumes);
    if (!result.breakdown) {
        error = core::fill_placeholders(core::ui_text(inputs.language, core::text::storage_folder_unreadable),
                                        {{"error", core::error_text(inputs.language, result.breakdown.error())}});
    } else {
        entries = std::move(*result.breakdown);
        bytes_sum = 0;
        for (const core::StorageEntry& entry : *entries)
            bytes_sum += entry.size;
    }
    list.reset_heights(); // the sections above the items changed
    cx.notify();
}

} // namespace vorna::ui
