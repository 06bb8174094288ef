#include "core/transfers/rename_job.h"

namespace vorna::core {

void run_batch_rename(const LocalFileSystem&, const FileOperation& operation, TransferOutcome& outcome,
                      TransferReport&) {
    if (!operation.items.empty()) {
        outcome.failures.emplace_back(operation.items.front(), issue(transfer_issue::Text{"batch rename pending"}));
    }
}

} // namespace vorna::core
