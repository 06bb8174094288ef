// Two folders walked side by side (a source and its copy), and a worker's
// open descriptors of one such pair, so the files of a folder are reached by
// name instead of by their whole paths.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "core/fs/fs_error.h"
#include "base/unique_fd.h"

namespace vorna::core {

struct FolderPair {
    std::string first;
    std::string second;
};

// One file of a walked tree: the index of its folder pair and its raw name.
struct PairedFile {
    std::size_t folder;
    std::string name;
};

class FolderPairCursor {
public:
    // Opens the pair `index` of `folders` unless it is already open.
    FsResult<void> move_to(const std::vector<FolderPair>& folders, std::size_t index);
    int first() const { return first_.get(); }
    int second() const { return second_.get(); }

private:
    std::size_t index_ = std::numeric_limits<std::size_t>::max();
    base::UniqueFd first_;
    base::UniqueFd second_;
};

} // namespace vorna::core
