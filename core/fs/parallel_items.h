// Work over a list of items spread across a few threads. A tree of many
// files copies and compares faster with several files in flight: the kernel
// overlaps their reads, writes and metadata updates, which one thread would
// wait for in turn.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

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

// Work that cannot fail, work(item) for every item below `count`, spread in
// the same way: the shape of the spread work a sort takes.
std::function<void(std::size_t count, const std::function<void(std::size_t item)>& work)> spread_over_kept_threads();

struct ItemsCall;

// Kept threads for work that comes in over time rather than as a list known
// at the start: each helper started runs help(worker), worker 1 .. helpers,
// until it returns (help waits for work of its own and returns once told the
// work is over). finish() waits for the helpers that joined; one that comes
// after it calls nothing. The destructor finishes.
class HelperCrew {
public:
    explicit HelperCrew(std::function<void(unsigned worker)> help);
    ~HelperCrew();
    HelperCrew(const HelperCrew&) = delete;
    HelperCrew& operator=(const HelperCrew&) = delete;

    // Once only; asks for `helpers` threads, which may come later or not at all.
    void start(unsigned helpers);
    void finish();

private:
    std::function<void(unsigned)> help_;
    std::function<FsResult<bool>(unsigned, std::size_t)> work_;
    std::shared_ptr<ItemsCall> call_;
};

} // namespace vorna::core
