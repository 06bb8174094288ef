// A batch rename run as a job of the transfer queue.
#pragma once

#include "core/fs/local_file_system.h"
#include "core/transfers/job_pace.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

// The renames run as one item: all or, after a stop, those that could not be taken back.
void run_batch_rename(const LocalFileSystem& fs, const FileOperation& operation, TransferOutcome& outcome,
                      TransferReport& report, JobPace& pace);

} // namespace vorna::core
