// The remote mount points that a window's saves ask about: the mount table's
// remote mounts kept in memory, so that asking never reads a file on the
// window's thread, and read again by whoever owns the copy (the program
// does so on a background thread).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope/mount_table.h"
#include "core/workspace/remote_place_check.h"

namespace vorna::platform {

class RemoteMounts {
  public:
    explicit RemoteMounts(std::string table_path = std::string(core::self_mount_table_path))
        : table_path_(std::move(table_path)) {}

    // Reads the table again; an unreadable table leaves no remote mount.
    void refresh();
    // Whether the path is a remote mount point or lies below one, by the
    // latest read.
    bool holds(std::string_view path) const;

  private:
    const std::string table_path_;
    mutable std::mutex mutex_;
    std::vector<std::string> points_;
};

// The test of remote places every window gets: a folder below a remote mount
// of `mounts`, or a place the process knows as remote (the connected places,
// the registered remote roots, the desktop's WebDAV folders), as a window
// made now sees the connected places.
core::RemotePlaceCheck remote_place_check(std::shared_ptr<const RemoteMounts> mounts);

} // namespace vorna::platform
