// Moving items to the Trash that a tool proposed earlier, only while each is
// still exactly the item it saw: same folder, same entry, same fingerprint,
// and (when one was recorded) the same companion file beside it.
#pragma once

#include "core/fs/item_kind.h"
#include "core/fs/local_file_system.h"
#include "core/transfers/platform_trash.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

namespace ItemFingerprint {
// Whether metadata read now is still the recorded item: device, inode and
// fingerprint.
bool matches(const FsResult<ChildMetadata>& now, const TrashTarget& target);
} // namespace ItemFingerprint

void run_checked_trash(const LocalFileSystem& fs, const PlatformTrash& trash, const FileOperation& operation,
                       TransferOutcome& outcome, TransferReport& report);

} // namespace vorna::core
