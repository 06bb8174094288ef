#include "ui/sheets/rename_preview.h"

#include <algorithm>

#include "core/batch_rename/rename_ops.h"

namespace vorna::ui {

std::vector<core::RenamePreviewRow> batch_rename_preview(const core::LocalFileSystem& fs, const RenameInputs& inputs) {
    return core::preview_batch_rename(
        fs, inputs.items, core::build_rename_ops(inputs.find, inputs.replacement, inputs.prefix, inputs.numbering));
}

bool batch_rename_ready(const std::vector<core::RenamePreviewRow>& rows) {
    const bool any_changed = std::ranges::any_of(rows, [](const core::RenamePreviewRow& row) { return row.changed; });
    const bool all_usable = std::ranges::all_of(
        rows, [](const core::RenamePreviewRow& row) { return row.status == core::RenameStatus::Usable; });
    return any_changed && all_usable;
}

const std::vector<core::RenamePreviewRow>& RenamePreviewCache::rows_for(const core::LocalFileSystem& fs,
                                                                         const RenameInputs& inputs) {
    if (!inputs_ || *inputs_ != inputs) {
        rows_ = batch_rename_preview(fs, inputs);
        inputs_ = inputs;
        ++computations_;
    }
    return rows_;
}

} // namespace vorna::ui
