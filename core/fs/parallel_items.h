// Work over a list of items spread across a few threads. A tree of many
// files copies and compares faster with several files in flight: the kernel
// overlaps their reads, writes and metadata updates, which one thread would
// wait for in turn.
#pragma once

#include <cstddef>
#include <functional>

#include "core/fs/fs_error.h"

namespace vorna::core {

// How many workers a list of `count` items gets: one (the calling thread)
// for a single item, at most a handful otherwise.
unsigned parallel_worker_count(std::size_t count);

// Calls work(worker, index) for the indices 0 .. count-1 until a call answers
// anything but true, and returns the answer of the lowest index that did,
// else true. Indices are handed out in increasing order and every worker
// finishes its current item before this returns, so every index below the
// answered one has run, as it would have one after another. `worker` is
// below `workers`; each worker calls one item at a time, so per-worker state
// needs no lock. Worker 0 is the calling thread; the others are threads kept
// for the whole process, so a call starts none when enough of them are idle.
FsResult<bool> check_items_in_parallel(std::size_t count, unsigned workers,
                                       const std::function<FsResult<bool>(unsigned worker, std::size_t index)>& work);

} // namespace vorna::core
