// Moving items to the Trash that a tool proposed earlier, only while each is
// still exactly the item it saw: same folder, same entry, same fingerprint,
// and (when one was recorded) the same companion file beside it.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/fs/item_kind.h"
#include "core/fs/local_file_system.h"
#include "core/transfer/journal_store.h"
#include "core/transfers/job_pace.h"
#include "core/transfers/platform_trash.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

namespace ItemFingerprint {
// Whether metadata read now is still the recorded item: device, inode and
// fingerprint.
bool matches(const FsResult<ChildMetadata>& now, const TrashTarget& target);
} // namespace ItemFingerprint

// Each item is set aside in a work folder beside itself before the Trash takes
// it; with a journal, a record of that folder is on disk first and stands
// while the item may be in it, so the recovery puts back an item a killed run
// left there.
void run_checked_trash(const LocalFileSystem& fs, const PlatformTrash& trash, const FileOperation& operation,
                       TransferOutcome& outcome, TransferReport& report, JobPace& pace,
                       const std::shared_ptr<const TransferJournal>& journal = nullptr);

// The record of an item (an absolute path) set aside in the folder stage_name
// beside itself on its way to the Trash: a move onto itself, whose staged copy
// is never published, so the recovery only puts the held item back. None
// when such a record would not be trusted when read back.
std::optional<transfer_recovery::Record> trash_aside_record(std::string_view item, std::string_view stage_name,
                                                            std::optional<FileIdentity> stage);

} // namespace vorna::core
