#include "core/transfers/rename_undo.h"

namespace vorna::core {

std::optional<RenamesLeft> undo_renames(const LocalFileSystem& fs, const std::vector<RenameStep>& steps) {
    for (std::size_t i = steps.size(); i-- > 0;) {
        const RenameStep& step = steps[i];
        auto now = fs.fingerprint(step.target);
        if (!now || *now != step.fingerprint || !fs.rename(step.target, step.source)) {
            return RenamesLeft{issue(transfer_issue::Text{"changed"}),
                               std::vector<RenameStep>(steps.begin(), steps.begin() + static_cast<long>(i) + 1)};
        }
    }
    return std::nullopt;
}

} // namespace vorna::core
