// Syncing two compared folders. A run only adds: items missing on one side
// are copied to it and, when asked, conflicting items are added beside the
// existing ones under a numbered name; nothing is overwritten or deleted. It
// acts only on what still matches the comparison: both trees are read again
// before it starts, and every item again before and after its copy. Each item
// is staged in a private work folder in its destination, checked there, and
// renamed into place without replacing anything; onto a destination asked for
// no rename per file (a WebDAV share of the desktop's bridge) it is written at
// its name instead (RecoveryGuard::copy_in_place) and checked there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/compare/folder_compare.h"
#include "core/transfer/journal_store.h"
#include "core/transfer/work_folder.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

enum class SyncDirection : std::uint8_t { LeftToRight = 0, RightToLeft = 1, BothWays = 2 };

// Per relative path: 0 skip, 1 add the left version to the right as a copy,
// 2 add the right version to the left as a copy. A missing path is skipped.
using ConflictChoices = std::map<std::string, std::uint8_t, std::less<>>;

struct SyncPlanItem {
    std::string path;
    bool to_left = false; // copy from the right folder into the left one
    bool as_copy = false; // publish under a free numbered name
    bool operator==(const SyncPlanItem&) const = default;
};

SyncResult<std::vector<SyncPlanItem>> build_sync_plan(const CompareResult& comparison, SyncDirection direction,
                                                      const ConflictChoices& choices);

// Every conflict gets the direction's copy choice when add-as-copies is on
// and the direction is one-way; otherwise none.
ConflictChoices conflict_choices(const CompareResult& comparison, SyncDirection direction, bool add_as_copies);

// Receives the run's copies once, when at least one item was copied, as one
// entry of the file-operation history (so one Undo removes them). The caller
// keeps the history locked for the whole run.
using SyncHistory = std::function<void(std::vector<CopyRecord>)>;

// The published names (UTF-8, invalid bytes replaced) in plan order. A failure
// after some copies is Stopped with their count; they stay. With a journal,
// each staged item (or item written in place) is recorded so that a run
// killed midway is finished, undone or held by the transfer recovery of the
// next start.
SyncResult<std::vector<std::string>> apply_sync(const LocalFileSystem& fs, const SyncHistory& history,
                                                const CompareResult& comparison, SyncDirection direction,
                                                const ConflictChoices& choices,
                                                std::shared_ptr<const TransferJournal> journal = nullptr);

// The steps of a run.
SyncResult<DirHandle> open_compared_root(const LocalFileSystem& fs, const std::string& path, const TreeMap& map);
SyncResult<DirHandle> open_compared_parent(const DirHandle& root, const std::vector<std::string>& components,
                                           const TreeMap& map);
TreeMap compared_subtree(const TreeMap& map, const std::string& path);
SyncResult<TreeMap> read_subtree(const DirHandle& parent, const std::string& name);
// Copies the item `name` of the source folder, which must match `subtree`
// (the item under ""), to `staged` inside the work folder, checking every
// file's digest and every item's attributes.
SyncResult<void> stage_copy(const DirHandle& source, const std::string& name, const WorkFolder& work,
                            const std::string& staged, const TreeMap& subtree);

} // namespace vorna::core
