// Publishing a staged folder where the destination refuses to rename a
// folder into place (a WebDAV share through the desktop's FUSE bridge turns
// that rename into a MOVE of a collection, which servers may refuse): the
// folder is made at its name and the staged entries are moved into it one
// by one, as a plain recursive copy fills a folder. Each file still appears
// whole under its name, by a rename that never replaces anything; the folder
// itself is seen filling up. The journal record names the folder made (its
// identity) before anything goes into it, so that a run killed half-way is
// completed by the next start rather than left as a folder no record knows.
//
//   if (folder_rename_refused(error)) publish_by_entries(os, work_fd, "Photos", destination_fd, on_made);
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/fs/core_os.h"
#include "core/fs/fs_error.h"

namespace vorna::core {

// Whether a failed rename of a staged folder into place is the destination
// refusing to rename folders, so that publishing by entries may serve.
bool folder_rename_refused(const FsError& error);

// Makes the folder `name` in `destination` (private until its contents are
// in; an existing entry fails with kind AlreadyExists), reports its identity
// to `made` (whose failure removes the still empty folder and is the result),
// then moves the entries of the staged folder `name` of `work` into it.
FsResult<void> publish_by_entries(const CoreOs& os, int work, const std::string& name, int destination,
                                  const std::function<FsResult<void>(FileIdentity)>& made);

// The rest of publish_by_entries for a folder made before (by a run killed
// while it filled it): what is left of the staged folder `name` of `work`
// moves into `target`, and the emptied staged folder goes. A staged folder
// already gone leaves nothing to do. An empty file where one of its files
// goes is the placeholder the killed run's rename made there: it is replaced.
FsResult<void> complete_by_entries(const CoreOs& os, int work, const std::string& name, int target);

// Whether the folder `target` holds nothing but copies of what the folder
// `source` holds: each file equal in bytes to the source's file at the same
// place, each folder again such a folder, and nothing of another kind. That
// is all a fill puts into the folder it made, so such a folder is the
// program's own, whatever its contents came to before the fill stopped.
// With `cut_short` a file may also hold only the first part of its
// original's bytes: the file a copy written at its place was writing when
// it stopped.
FsResult<bool> holds_only_copies_of(const CoreOs& os, int target, int source, bool cut_short = false);
// Whether the open file `copy` holds the bytes of the open file `original`
// (with `cut_short`, or their first part).
FsResult<bool> holds_copy_of(int copy, int original, bool cut_short);

// Removes the folder `name` of the folder at `destination` that a fill made
// (its "device:inode" text `made`; on a file system that numbers its items
// afresh when mounted again, any folder there) while it holds only copies
// of what the folder at `source` holds (holds_only_copies_of), with all it
// holds. True when nothing of the fill is left at the name, also when the
// name is free; false when the folder there is another one, holds anything
// else, or could not go.
FsResult<bool> remove_folder_made_in_place(const CoreOs& os, const std::string& destination, const std::string& name,
                                           std::string_view made, const std::string& source, bool cut_short = false);

// Gives each folder of `target` that the folder `source` has at the same
// place (and `target` itself) that folder's attributes and times: a folder
// completed after a killed fill gets its original's mode, not the wider one
// its staged folder was given so that its entries could leave it.
FsResult<void> keep_source_folder_attributes(const CoreOs& os, int source, int target);

// Moves every entry of the staged folder `from` into the folder `to`: a file
// by a no-replace rename, a folder made anew in `to` (or, when one of that
// name is already there, as a run killed half-way left it, entered) and
// filled the same way. Each folder filled gets its staged folder's
// attributes and times, and the emptied staged folders are removed; then
// `from` itself is empty. Links and other kinds are refused: a staged copy
// holds none. Descriptors only, links never followed.
FsResult<void> move_entries_into(const CoreOs& os, int from, int to);

} // namespace vorna::core
