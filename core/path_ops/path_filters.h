// Picking, from a list of paths, those that stand in some relation to a
// folder or to other lists: the items of a drop or copy whose parent is not
// the destination, items that lie inside a folder only when letter case is
// ignored, and the paths a finished transfer touched. Each keeps the order
// of the input list.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

class LocalFileSystem;

// The paths whose parent is not `folder` (by path key); a path without a
// parent is kept.
std::vector<std::string> paths_outside_folder(std::span<const std::string> paths, std::string_view folder);

// The paths that lie inside one of `folders` only when letter case is
// ignored, and only where the differently-cased prefix is that very folder
// on disk (same metadata and same device and inode). A path exactly inside
// a folder does not count for it; any failed look-up makes a folder not count.
std::vector<std::string> paths_inside_ignoring_case(std::span<const std::string> paths,
                                                    std::span<const std::string> folders, const LocalFileSystem& fs);

// The paths that are `base` (native spelling); when `base_is_root`, also the
// paths within it, and a path that is one of `roots` when its lower-cased
// key lies within the lower-cased base.
std::vector<std::string> paths_matching_base(std::span<const std::string> paths, std::string_view base,
                                             bool base_is_root, std::span<const std::string> roots);

// The paths equal (by key) to one of `references`, or inside a reference
// that is also one of `folders`.
std::vector<std::string> paths_matching_references(std::span<const std::string> paths,
                                                   std::span<const std::string> references,
                                                   std::span<const std::string> folders);

} // namespace vorna::core
