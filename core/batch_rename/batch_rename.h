// Renaming many items of one folder as one unit: either every item gets its
// new name or, after a failure, the renames already done are taken back in
// reverse order. Every source is re-identified by its fingerprint and its
// identity (device and inode) just before its rename, and the rename itself
// never replaces an existing item, so an item changed, replaced (a folder on
// its path swapped for a link to a look-alike) or a name taken meanwhile
// stops the run instead of being overwritten.
//
//   auto rows = preview_batch_rename(fs, items, build_rename_ops(find, replacement, prefix, numbering));
//   auto steps = plan_rename_steps(fs, items, new_names);     // or a RenameOutcome
//   RenameRun run = run_checked_rename_steps(fs, *steps);      // keep *steps for the undo
//   RenameRun undone = undo_rename_steps(fs, *steps);
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch_rename/rename_ops.h"
#include "core/batch_rename/rename_outcome.h"
#include "core/fs/local_file_system.h"

namespace vorna::core {

struct RenamePreviewRow {
    std::string path;
    std::optional<std::string> new_name; // present for every item
    bool changed = false;                // the new name differs, byte for byte
    RenameStatus status = RenameStatus::Usable;
    bool operator==(const RenamePreviewRow&) const = default;
};

struct RenameStep {
    std::string source;
    std::string target;      // the source's sibling with the new name
    std::string fingerprint; // the source's, taken when the step was planned
    std::string identity;    // the source's device and inode ("dev:ino"), taken then too
    bool operator==(const RenameStep&) const = default;
};

// The result of running steps: success (no outcome, nothing left over), or
// the outcome with the steps still in effect because they could not be taken
// back.
struct RenameRun {
    std::optional<RenameOutcome> outcome;
    std::vector<RenameStep> in_effect;
    bool ok() const { return !outcome; }
};

// The path key of the folder that holds the item.
std::string folder_key(std::string_view path);
// The item's parent joined with the new name, or the new name alone when the
// item has no parent.
std::string rename_sibling_path(std::string_view item, std::string_view new_name);
// Whether the target is taken for renaming the item: something else is
// there, or the item itself under another spelling that no longer matches
// the expected fingerprint (the item's own when none is given).
bool target_taken(const LocalFileSystem& fs, std::string_view item, std::string_view target,
                  const std::optional<std::string>& expected_fingerprint);
// Whether the step may run now: none, or why not.
std::optional<RenameOutcome> check_rename_step(const LocalFileSystem& fs, const RenameStep& step);
RenameStep reverse_step(const RenameStep& step);

// The status of every item's new name; all unusable when the lists differ in
// length.
std::vector<RenameStatus> plan_batch_rename(const LocalFileSystem& fs, const std::vector<std::string>& items,
                                            const std::vector<std::string>& new_names);
std::vector<RenamePreviewRow> preview_batch_rename(const LocalFileSystem& fs, const std::vector<std::string>& items,
                                                   const std::vector<RenameOp>& ops);
// One step per item whose name changes, in item order; or why the batch
// cannot run (nothing is renamed by planning).
std::expected<std::vector<RenameStep>, RenameOutcome> plan_rename_steps(const LocalFileSystem& fs,
                                                                        const std::vector<std::string>& items,
                                                                        const std::vector<std::string>& new_names);
// Refuses steps with an unusable target name or a target in another folder,
// then runs them.
RenameRun run_checked_rename_steps(const LocalFileSystem& fs, const std::vector<RenameStep>& steps);
RenameRun run_rename_steps(const LocalFileSystem& fs, const std::vector<RenameStep>& steps);
// Takes a finished batch back, last step first. On failure, the given steps
// that are still in effect come along.
RenameRun undo_rename_steps(const LocalFileSystem& fs, const std::vector<RenameStep>& done);

} // namespace vorna::core
