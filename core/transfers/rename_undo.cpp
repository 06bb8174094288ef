#include "core/transfers/rename_undo.h"

namespace vorna::core {

std::optional<RenamesLeft> undo_renames(const LocalFileSystem& fs, const std::vector<RenameStep>& steps) {
    RenameRun run = undo_rename_steps(fs, steps);
    if (run.ok()) return std::nullopt;
    return RenamesLeft{issue(std::move(*run.outcome)), std::move(run.in_effect)};
}

} // namespace vorna::core
