#include "core/compare/folder_stack.h"

namespace vorna::core {

void FolderStack::close_beyond_limit() {
    while (frames_.size() - first_open_ > limit_) frames_[first_open_++].handle.reset();
}

void FolderStack::push(std::string name, DirHandle child) {
    const FileIdentity identity = child.identity();
    if (first_open_ > frames_.size()) first_open_ = frames_.size();
    frames_.push_back(Frame{std::move(name), identity, std::move(child)});
    close_beyond_limit();
}

void FolderStack::pop() {
    if (frames_.empty()) return;
    frames_.pop_back();
    if (first_open_ > frames_.size()) first_open_ = frames_.size();
}

SyncResult<const DirHandle*> FolderStack::top() {
    if (frames_.empty()) return root_;
    if (frames_.back().handle) return &*frames_.back().handle;
    // Every frame is closed: walk down from the root again, keeping the
    // deepest `limit_` of them open for the way back up.
    const std::size_t keep_from = frames_.size() > limit_ ? frames_.size() - limit_ : 0;
    std::optional<DirHandle> passing;
    const DirHandle* at = root_;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        FsResult<DirHandle> child = [&]() -> FsResult<DirHandle> {
            if (i + 1 >= keep_from) return at->open_child_dir(frames_[i].name);
            // Folders only passed through get no path text: in a deep tree
            // building it at every level would cost more than the walk.
            if (auto checked = check_child_name(frames_[i].name); !checked) return std::unexpected(checked.error());
            auto fd = at->os().open_dir_at(at->fd(), frames_[i].name);
            if (!fd) return std::unexpected(fd.error());
            std::string path;
            if (i + 2 == keep_from) {
                path = root_->path();
                for (std::size_t j = 0; j <= i; ++j) {
                    if (!path.ends_with('/')) path += '/';
                    path += frames_[j].name;
                }
            }
            return DirHandle::from_fd(at->os(), std::move(*fd), std::move(path));
        }();
        if (!child) return std::unexpected(sync_error_from_io(std::move(child.error())));
        if (child->identity() != frames_[i].identity) return sync_fail(SyncError::Kind::Changed);
        if (i >= keep_from) {
            frames_[i].handle = std::move(*child);
            at = &*frames_[i].handle;
        } else {
            passing = std::move(*child);
            at = &*passing;
        }
    }
    first_open_ = keep_from;
    return &*frames_.back().handle;
}

} // namespace vorna::core
