// Reaching an item below an open folder by a relative path of plain names
// ("root/pkg/f.bin") without following a link anywhere on the way. A folder
// on the way that was swapped for a link cannot lead outside: the call fails
// (ELOOP or ENOTDIR) and nothing is reached through it.
//
//   auto parent = open_parent_beneath(os, work_fd, "root/pkg/f.bin");
//   os.open_at(parent->fd(), parent->leaf.c_str(), OpenKind::CreateFile);
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "core/fs/core_os.h"

namespace vorna::core {

struct BeneathParent {
    base::UniqueFd opened; // the folder holding the leaf; invalid when that is the starting folder
    int start = -1;
    std::string leaf;

    int fd() const { return opened.valid() ? opened.get() : start; }
};

// Called for each folder the walk opens, with its path below the starting
// folder; a failure ends the walk with it.
using BeneathStep = std::function<FsResult<void>(std::string_view prefix, int fd)>;

// The folder that holds the path's last component. The path is plain names
// joined by '/' (the callers refuse "..", "." and empty names before); a NUL
// byte fails with InvalidInput. One kernel call resolving beneath the folder
// without links where the kernel has it, else the walk below.
FsResult<BeneathParent> open_parent_beneath(const CoreOs& os, int dir, std::string_view relative);

// The same one folder at a time, each opened path-only without following a
// link, and checked by `step` when there is one.
FsResult<BeneathParent> walk_to_parent(const CoreOs& os, int dir, std::string_view relative,
                                       const BeneathStep& step = {});

} // namespace vorna::core
