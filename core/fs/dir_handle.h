// Handles that reach items without being redirected: an open folder from which
// children are reached by plain names only, never through links, and the
// checks that what was opened is still what was examined.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/fs/core_os.h"

namespace vorna::core {

// (relative path, fingerprint) of an item and its descendants in depth-first
// pre-order, children in byte order; the item itself first with an empty path.
using TreeManifest = std::vector<std::pair<std::string, std::string>>;

struct OpenedFile {
    base::UniqueFd fd; // read-only, non-blocking, opened without following links
    FileIdentity identity;
};

class DirHandle {
public:
    static FsResult<DirHandle> open(const CoreOs& os, std::string path);
    // Takes the descriptor over; it is closed on failure.
    static FsResult<DirHandle> from_fd(const CoreOs& os, base::UniqueFd fd, std::string path);

    FsResult<DirHandle> open_child_dir(std::string_view name) const;
    FsResult<OpenedFile> open_child_file(std::string_view name) const;
    FsResult<ChildMetadata> child_metadata(std::string_view name) const;
    FsResult<ChildMetadata> metadata() const;
    FsResult<TreeManifest> tree_manifest(std::string_view name) const;

    const std::string& path() const { return path_; }
    const CoreOs& os() const { return *os_; }
    FileIdentity identity() const { return identity_; }
    int fd() const { return fd_.get(); }

private:
    DirHandle(std::string path, const CoreOs& os, FileIdentity identity, base::UniqueFd fd)
        : path_(std::move(path)), os_(&os), identity_(identity), fd_(std::move(fd)) {}

    std::string path_; // as reached; for messages and child paths only
    const CoreOs* os_;
    FileIdentity identity_;
    base::UniqueFd fd_;
};

// The metadata of an open item through its own descriptor, as its folder's
// child_metadata reads it by name.
FsResult<ChildMetadata> open_item_metadata(int fd);
// The same, and the time of the item's last status change (seconds since
// the epoch; none where the system does not report it) into `changed`.
FsResult<ChildMetadata> open_item_metadata(int fd, std::optional<double>& changed);

// A plain child name: not empty, not "." or "..", no '/' and no NUL.
FsResult<void> check_child_name(std::string_view name);

// Whether the tree at a path equals the tree of a child of an open folder:
// kinds, names, permission bits of folders, contents and user attributes.
FsResult<bool> same_tree_as_child(std::string_view path, const DirHandle& handle, std::string_view name);

// A reopened work folder of an interrupted transfer.
struct OpenedWorkDir {
    const CoreOs* os = nullptr;
    std::string name;
    FileIdentity identity;
    base::UniqueFd parent; // the folder that holds the work folder
    base::UniqueFd work;
};

std::optional<FileIdentity> staged_entry_identity(const OpenedWorkDir& work, std::string_view name);
FsResult<bool> staged_tree_matches_source(const OpenedWorkDir& work, std::string_view source, std::string_view name);
FsResult<void> publish_from_work_dir(const CoreOs& os, int destination, int work, std::string_view name,
                                     std::string_view target_name);

// openat with close-on-exec added.
FsResult<base::UniqueFd> open_at_raw(int dir, std::string_view name, int flags);

FsError item_changed_error();

} // namespace vorna::core
