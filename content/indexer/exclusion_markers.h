// Folders that opt out of indexing by a marker, and the I/O errors that
// mean a path is simply gone.
#pragma once

#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::content {

inline constexpr std::string_view no_index_suffix = ".noindex";
inline constexpr std::string_view never_index_marker = ".metadata_never_index";

// The folder's name ends with ".noindex" (".noindex" itself included), or an
// entry ".metadata_never_index" of any type lies directly inside it.
bool has_no_index_marker(std::string_view folder);

// The marker, or the platform's own mark (which Linux does not have).
bool is_noindex_folder(std::string_view folder);

// Not found, or a component on the way is not a folder.
bool is_missing_error(const core::FsError& error);

} // namespace vorna::content
