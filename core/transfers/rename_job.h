// A batch rename run as a job of the transfer queue.
#pragma once

#include "core/fs/local_file_system.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

void run_batch_rename(const LocalFileSystem& fs, const FileOperation& operation, TransferOutcome& outcome,
                      TransferReport& report);

} // namespace vorna::core
