// The batch rename preview, kept between frames: it asks the file system
// about every item, so it is worked out again only when an input changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/batch_rename/batch_rename.h"
#include "core/fs/local_file_system.h"

namespace vorna::ui {

struct RenameInputs {
    std::vector<std::string> items;
    std::string find;
    std::string replacement;
    std::string prefix;
    bool numbering = false;
    bool operator==(const RenameInputs&) const = default;
};

// One row per item, in item order: the new name (extension kept) and its check.
std::vector<core::RenamePreviewRow> batch_rename_preview(const core::LocalFileSystem& fs, const RenameInputs& inputs);

// Rename may run: at least one name changes and every new name is usable.
bool batch_rename_ready(const std::vector<core::RenamePreviewRow>& rows);

class RenamePreviewCache {
public:
    const std::vector<core::RenamePreviewRow>& rows_for(const core::LocalFileSystem& fs, const RenameInputs& inputs);
    // How many times the preview was worked out.
    std::size_t computations() const { return computations_; }

private:
    std::optional<RenameInputs> inputs_;
    std::vector<core::RenamePreviewRow> rows_;
    std::size_t computations_ = 0;
};

} // namespace vorna::ui
