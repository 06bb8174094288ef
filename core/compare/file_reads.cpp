#include "core/compare/file_reads.h"

#include <algorithm>

namespace vorna::core {

namespace {

enum : std::uint8_t { waiting = 0, reading = 1, read_done = 2 };

} // namespace

struct FolderReads {
    const CoreOs* os = nullptr;
    // A descriptor of the folder of the reads' own: the walk may close its
    // handle of a deep folder while files of it are still being read.
    base::UniqueFd dir;
    ListedNames names;
    std::optional<double> settled;
    std::vector<std::uint32_t> files; // indices of the names that may be files
    std::atomic<std::size_t> next{0}; // into files
    std::unique_ptr<std::atomic<std::uint8_t>[]> state; // per name
    std::vector<ReadAhead> results;                     // per name
    // Each helper reaches the names through a descriptor of the folder of its
    // own: lookups through one shared descriptor make every thread update
    // the same count in the kernel, which costs more than the threads save.
    std::vector<base::UniqueFd> own;
    std::atomic<std::size_t> unread{0};
};

FileReadQueue::FileReadQueue(ReadOneFile read, unsigned workers)
    : read_(read), helpers_(workers > 1 ? workers - 1 : 0), crew_([this](unsigned worker) { serve(worker); }) {}

FileReadQueue::~FileReadQueue() {
    {
        const std::scoped_lock guard(lock_);
        closed_ = true;
    }
    work_came_.notify_all();
    crew_.finish();
}

std::shared_ptr<FolderReads> FileReadQueue::add(const DirHandle& dir, ListedNames names, bool first) {
    // A folder of folders (or of one file) is read by the walk alone: handing
    // names to helpers that would only pass them back costs more than it saves.
    std::vector<std::uint32_t> files;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const ListedName& listed = (*names)[i];
        if (!listed.kind || *listed.kind == ItemKind::File) files.push_back(static_cast<std::uint32_t>(i));
    }
    if (files.size() < 2) return nullptr;
    // Only the walk adds and the helpers only lower the count, so a folder
    // listed ahead after has_room still finds it.
    while (first && unread_folders_.load() >= folder_limit)
        if (!read_one(0, walk_current_, false)) wait_until([&] { return unread_folders_.load() < folder_limit; });
    auto folder = std::make_shared<FolderReads>();
    folder->os = &dir.os();
    // Taken before any file is opened: a change during a read comes after it.
    folder->settled = dir.os().earliest_change_time(dir.fd());
    auto own = dir.os().open_dir_at(dir.fd(), ".");
    if (!own) return nullptr;
    folder->dir = std::move(*own);
    folder->state = std::make_unique<std::atomic<std::uint8_t>[]>(names->size());
    for (std::size_t i = 0; i < names->size(); ++i) folder->state[i].store(read_done, std::memory_order_relaxed);
    for (const std::uint32_t index : files) folder->state[index].store(waiting, std::memory_order_relaxed);
    folder->results.resize(names->size());
    folder->own.resize(helpers_ + 1);
    folder->unread.store(files.size(), std::memory_order_relaxed);
    folder->files = std::move(files);
    folder->names = std::move(names);
    ++unread_folders_;
    {
        const std::scoped_lock guard(lock_);
        if (first)
            folders_.push_front(folder);
        else
            folders_.push_back(folder);
    }
    if (!started_ && helpers_ > 0) {
        started_ = true;
        crew_.start(helpers_);
    } else {
        work_came_.notify_all();
    }
    return folder;
}

void FileReadQueue::read_item(FolderReads& folder, std::size_t index, unsigned worker) {
    int fd = folder.dir.get();
    if (worker > 0) {
        base::UniqueFd& own = folder.own[worker];
        if (own.get() < 0) {
            auto again = folder.os->open_dir_at(folder.dir.get(), ".");
            if (again) own = std::move(*again);
        }
        if (own.get() >= 0) fd = own.get();
    }
    folder.results[index] = read_(*folder.os, fd, (*folder.names)[index], folder.settled);
    folder.state[index].store(read_done);
    // The last file read: no reader uses the folder's descriptors any more.
    if (folder.unread.fetch_sub(1) == 1) {
        for (base::UniqueFd& own : folder.own) own = base::UniqueFd();
        folder.dir = base::UniqueFd();
        --unread_folders_;
    }
    if (walk_waiting_.load()) {
        { const std::scoped_lock guard(lock_); }
        item_read_.notify_one();
    }
}

std::shared_ptr<FolderReads> FileReadQueue::next_folder(bool wait) {
    std::unique_lock guard(lock_);
    for (;;) {
        if (closed_) return nullptr;
        while (!folders_.empty() && folders_.front()->next.load() >= folders_.front()->files.size())
            folders_.pop_front();
        if (!folders_.empty()) return folders_.front();
        if (!wait) return nullptr;
        work_came_.wait(guard);
    }
}

bool FileReadQueue::read_one(unsigned worker, std::shared_ptr<FolderReads>& current, bool wait) {
    for (;;) {
        if (closed_.load(std::memory_order_relaxed)) return false;
        if (current) {
            const std::size_t at = current->next.fetch_add(1);
            if (at < current->files.size()) {
                const std::uint32_t index = current->files[at];
                std::uint8_t expected = waiting;
                // The walk may have taken it already, reading it itself.
                if (!current->state[index].compare_exchange_strong(expected, reading)) continue;
                read_item(*current, index, worker);
                return true;
            }
        }
        current = next_folder(wait);
        if (!current) return false;
    }
}

void FileReadQueue::serve(unsigned worker) {
    std::shared_ptr<FolderReads> current;
    while (read_one(worker, current, true)) {
    }
}

void FileReadQueue::wait_until(const std::function<bool()>& done) {
    std::unique_lock guard(lock_);
    walk_waiting_ = true;
    item_read_.wait(guard, done);
    walk_waiting_ = false;
}

ReadAhead FileReadQueue::take(FolderReads& folder, std::size_t index, const std::function<void()>& meanwhile) {
    std::atomic<std::uint8_t>& state = folder.state[index];
    for (;;) {
        std::uint8_t now = state.load();
        if (now == read_done) return std::move(folder.results[index]);
        if (now == waiting && state.compare_exchange_strong(now, reading)) {
            read_item(folder, index, 0);
            return std::move(folder.results[index]);
        }
        meanwhile();
        if (state.load() == read_done) continue;
        if (read_one(0, walk_current_, false)) continue;
        wait_until([&] { return state.load() == read_done; });
    }
}

} // namespace vorna::core
