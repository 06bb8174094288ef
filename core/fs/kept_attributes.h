// What a copy takes over besides the bytes (user attributes, permission bits,
// modification and access times) and how the check of a copy compares them.
// A target file system that cannot keep one of them (a share mounted through
// the desktop's FUSE bridge, FAT) still takes the bytes: its refusal means
// "not kept", and the check then compares only what the target holds.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "base/unique_fd.h"
#include "core/fs/fs_error.h"

namespace vorna::core {

// The errors with which a file system refuses to keep an attribute it has no
// room for (no attributes, no Unix modes or times, not the owner's to set).
bool attribute_not_kept(int error);

// True when the item's file system reports no mode of its own: the desktop's
// FUSE bridge shows 0700 for every item of a share that has none (SMB,
// WebDAV). A copy of such an item gets the user's default mode instead.
bool reports_no_mode(int fd, const struct stat& st);

// What a copy learned once of its target's file system: what it refused to
// keep, and whether it is a FUSE file system. A copy of many files into it
// asks no more of it (on a share, each ask is a request to its server).
struct KeptRefusals {
    bool xattrs = false;
    bool modes = false;
    bool times = false;
    std::optional<bool> on_fuse;
};

// The source's user attributes, then its permission bits (left as the target
// was created when the source reports none), then its access and modification
// times from `source_stat`, read before the copy read the source. What the
// target's file system refuses to keep is passed over; any other failure is
// the result.
FsResult<void> copy_kept_attributes(int source, const struct stat& source_stat, int target);
// The same without the times, for a file still open for writing: a share's
// FUSE bridge sends the bytes when the file is closed and dates it then, so
// its times come with close_keeping_times.
FsResult<void> copy_kept_modes(int source, const struct stat& source_stat, int target, KeptRefusals* refused = nullptr);
// The end of every file's copy: the target is closed, which is where a
// share's FUSE bridge sends the bytes (and reports a send that failed), and
// only then given the access and modification times of `source_stat` by its
// name `name` in the folder `dir`, a link not followed. On a FUSE file system
// the server is first made to close the written file for good, so that a
// share that dates a file at that close keeps these times. A file system that
// cannot keep times passes them over (noted in `refused`, then not asked
// again); whether it is FUSE is asked once per `refused` too.
FsResult<void> close_keeping_times(base::UniqueFd target, int dir, const char* name, const struct stat& source_stat,
                                   KeptRefusals* refused = nullptr);

// Whether the target holds the source's permission bits and user attributes,
// as far as its file system keeps them; times are not compared. A bit the
// target's file system refuses to set, an attribute list it cannot hold and
// a mode the source does not report are no difference.
FsResult<bool> same_kept_attributes(int source, int target);
// The same for the user attributes alone.
FsResult<bool> same_kept_xattrs(int source, int target);

} // namespace vorna::core
