#include "core/fs/folder_pair.h"

#include <fcntl.h>

namespace vorna::core {

FsResult<void> FolderPairCursor::move_to(const std::vector<FolderPair>& folders, std::size_t index) {
    if (index == index_) return {};
    index_ = std::numeric_limits<std::size_t>::max();
    first_.reset(::open(folders[index].first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!first_.valid()) return last_os_fail();
    second_.reset(::open(folders[index].second.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!second_.valid()) return last_os_fail();
    index_ = index;
    return {};
}

} // namespace vorna::core
