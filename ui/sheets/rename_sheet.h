// The single-item rename's live checks, worth reading alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/batch_rename/rename_outcome.h"
#include "core/fs/local_file_system.h"

namespace vorna::ui {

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
