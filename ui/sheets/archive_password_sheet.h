// The password of an encrypted archive: OK runs the action that needed it
// again with the typed password; Cancel drops it (for an archive of the
// queued run, that archive is skipped and the next one starts). The password
// lives only in the field and in the task it is handed to.
#pragma once

#include "ui/explorer/archive_jobs.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct ArchivePassword {
    ArchivePasswordRetry retry;
    bool wrong_password = false; // the last password did not open the archive

    static constexpr std::string_view name = "archive-password";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
