// What a copy, move or paste looks at on disk before it starts: which items
// would meet a taken name in the destination (asked about first), and which
// pasted items are still there. Both read the disk: callers run them off the
// window's thread.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/fs/local_file_system.h"

namespace vorna::core {

// The items, in order, whose name is taken in the destination. Items already
// in the destination are left out: they only ever get numbered copies.
std::vector<std::string> clashing_items(const LocalFileSystem& fs, std::span<const std::string> items,
                                        std::string_view destination);

// The paths, in order, that lead to something: a dangling link leads nowhere.
std::vector<std::string> paths_leading_somewhere(const LocalFileSystem& fs, std::vector<std::string> paths);

} // namespace vorna::core
