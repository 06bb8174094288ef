// The progress of the queued run of extractions: its current job's title, a
// bar, the item in work and the percentage. Cancel (and Escape) stops the
// job, drops the archives still queued and ends the run at once.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct ArchiveProgress {
    static constexpr std::string_view name = "archive-progress";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
