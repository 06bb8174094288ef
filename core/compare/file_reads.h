// The files of a tree's folders read on a few threads while the walk goes on:
// the walk hands each folder's files over as it lists the folder, and takes
// the results back one by one in name order. Helpers move on to the next
// folder handed over while the walk still waits for the last files of the one
// before, so no thread idles at a folder's end, and a helper that is slow on
// one file holds up only that file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/compare/sync_error.h"
#include "core/compare/tree_map.h"
#include "core/fs/dir_handle.h"
#include "core/fs/parallel_items.h"

namespace vorna::core {

// A regular file read completely, or none for anything else, which the walk
// reads in turn by name.
using ReadAhead = std::optional<SyncResult<ScannedItem>>;
// Reads one listed name of the folder open at `dir`; `settled` is the
// folder's earliest_change_time taken before any of its files was opened.
using ReadOneFile = ReadAhead (*)(const CoreOs& os, int dir, const ListedName& listed,
                                  std::optional<double> settled);
using ListedNames = std::shared_ptr<const std::vector<ListedName>>;

// One folder's files being read.
struct FolderReads;

class FileReadQueue {
public:
    // `workers` counts the walk's own thread: workers - 1 helpers are asked
    // for when the first folder with files comes.
    FileReadQueue(ReadOneFile read, unsigned workers);
    // Stops handing out files and waits for the helpers' current ones.
    ~FileReadQueue();
    FileReadQueue(const FileReadQueue&) = delete;
    FileReadQueue& operator=(const FileReadQueue&) = delete;

    // Whether the walk, holding `listed_ahead` folders listed and not yet
    // entered, may open and list another ahead of it: only with helpers to
    // read its files, and while fewer than folder_limit folders are held
    // ahead and fewer have files unread.
    bool has_room(std::size_t listed_ahead) const {
        return helpers_ > 0 && listed_ahead < folder_limit && unread_folders_.load() < folder_limit;
    }
    // Starts reading the names of an open folder that may be files; none when
    // fewer than two may be (the walk reads those itself). A folder the walk
    // needs now goes `first`, before folders listed ahead of it, and waits
    // for room, reading files meanwhile; one listed ahead comes only after
    // has_room said yes, and never waits.
    std::shared_ptr<FolderReads> add(const DirHandle& dir, ListedNames names, bool first);
    // The result for names[index] of a folder that was added: read by now,
    // read here, or waited for. While a helper still reads it, the walk
    // calls `meanwhile` and reads other files rather than wait.
    ReadAhead take(FolderReads& folder, std::size_t index, const std::function<void()>& meanwhile);

private:
    // How many folders may have files unread at once, and how many the walk
    // may hold listed ahead: each holds descriptors of its own (one, and one
    // a helper that read from it; the walk's handle of one listed ahead), and
    // a walk that runs down a deep tree or across a wide one faster than its
    // files are read must not gather them.
    static constexpr std::size_t folder_limit = 4;

    void serve(unsigned worker);
    // One waiting file read by `worker`, from the folder it was reading or
    // the oldest one with files left; false when none is left (and, with
    // `wait`, once the queue is closed).
    bool read_one(unsigned worker, std::shared_ptr<FolderReads>& current, bool wait);
    std::shared_ptr<FolderReads> next_folder(bool wait);
    void read_item(FolderReads& folder, std::size_t index, unsigned worker);
    void wait_until(const std::function<bool()>& done);

    ReadOneFile read_;
    unsigned helpers_;
    std::mutex lock_;
    std::condition_variable work_came_;
    std::condition_variable item_read_;
    std::deque<std::shared_ptr<FolderReads>> folders_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> walk_waiting_{false};
    std::atomic<std::size_t> unread_folders_{0}; // added, with files not yet read
    std::shared_ptr<FolderReads> walk_current_; // the folder the walk's own reads come from
    bool started_ = false;
    HelperCrew crew_; // last: finished first
};

} // namespace vorna::core
