// The chain of folders a depth-first walk is in, from its root down. Only the
// deepest few stay open, so a tree of any depth costs a bounded number of
// descriptors; a closed folder is reopened by name from the root when the walk
// returns to it, and must still be the folder that was entered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/compare/sync_error.h"
#include "core/fs/dir_handle.h"

namespace vorna::core {

class FolderStack {
public:
    // The root stays open and owned by the caller.
    FolderStack(const DirHandle& root, std::size_t limit) : root_(&root), limit_(limit == 0 ? 1 : limit) {}

    // Enters a child of the current folder, opened by the caller.
    void push(std::string name, DirHandle child);
    void pop();
    // The current folder: Changed when a reopened folder is another one now.
    SyncResult<const DirHandle*> top();
    std::size_t depth() const { return frames_.size(); }
    // The folder entered at `frame` (0: the first below the root) while it is
    // open, else none.
    const DirHandle* open_handle(std::size_t frame) const {
        return frame < frames_.size() && frames_[frame].handle ? &*frames_[frame].handle : nullptr;
    }

private:
    struct Frame {
        std::string name;
        FileIdentity identity;
        std::optional<DirHandle> handle;
    };
    void close_beyond_limit();

    const DirHandle* root_;
    std::size_t limit_;
    std::vector<Frame> frames_;
    // Open frames are always a suffix of the chain: [first_open_, size).
    std::size_t first_open_ = 0;
};

} // namespace vorna::core
