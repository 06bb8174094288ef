// Taking back the renames of a transfer report.
#pragma once

#include <optional>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

struct RenamesLeft {
    TransferIssue issue;
    std::vector<RenameStep> still_in_effect;
};

// None when every rename was taken back.
std::optional<RenamesLeft> undo_renames(const LocalFileSystem& fs, const std::vector<RenameStep>& steps);

} // namespace vorna::core
