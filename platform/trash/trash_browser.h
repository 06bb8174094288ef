// The Trash location's view of the trash: every usable trash folder listed
// from its info records, items put back without replacing anything, and
// items deleted for good only while they are still the item that was listed.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/transfers/trash_source.h"

namespace vorna::platform {

using TrashEntry = core::TrashItem;

// The removable-volume mount points whose trash folders count.
using TrashVolumes = std::function<std::vector<std::string>()>;

// Device, inode and status-change time: "dev:ino:sec.nsec".
std::string trash_identity(const struct stat& st);

struct TrashDir;

// Moves an item of that trash back to its original path (missing folders
// made, nothing replaced) and drops its info record by the trash's checked
// folders; the one way items leave a trash whole.
core::FsResult<void> restore_trash_item(const TrashDir& dir, const TrashEntry& entry);

class TrashBrowser final : public core::TrashSource {
public:
    TrashBrowser(); // the volumes of the kernel's mount table
    explicit TrashBrowser(TrashVolumes volumes) : volumes_(std::move(volumes)) {}

    core::FsResult<std::vector<TrashEntry>> list() const override;
    core::FsResult<void> restore(const TrashEntry& entry) const override;
    core::FsResult<void> delete_permanently(const TrashEntry& entry) const override;

private:
    TrashVolumes volumes_;
};

} // namespace vorna::platform
