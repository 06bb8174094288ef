// The Rename sheet: one item gets a plain name field with live checks;
// several items get find, replace, prefix and numbering with a preview of
// every new name. Confirming starts one batch-rename operation; its failures
// come back as the operation's report, not in the sheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/batch_rename/rename_outcome.h"
#include "core/fs/local_file_system.h"
#include "kelv/layout/element_tree.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

namespace sheet {

struct Rename {
    std::vector<std::string> paths; // one: a rename; several: a batch rename
    bool folder = false;            // the one item is a folder, as the listing showed it
    kelv::ScrollHandle preview_scroll; // the batch rename's preview rows

    static constexpr std::string_view name = "rename";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    // A single item's name is selected up to its extension.
    std::size_t first_selection_end(const std::string& text) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace sheet

// The single-item rename's live checks, worth reading alone.

struct SingleRenameCheck {
    core::RenameStatus status = core::RenameStatus::Usable;
    bool changed = false;
    bool extension_warning = false;
    bool ready() const { return status == core::RenameStatus::Usable && changed; }
};

// Renaming the item at `path` to `typed`: whether the name may be used, and
// whether to warn that the extension changes (never for a folder, never for a
// name without extension; letter case of extensions does not count).
SingleRenameCheck check_single_rename(const core::LocalFileSystem& fs, const std::string& path, const std::string& typed);

} // namespace vorna::ui
