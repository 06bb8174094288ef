#include "content/indexer/exclusion_markers.h"

#include <sys/stat.h>

#include <string>

#include "core/fs/open_file.h"
#include "core/path/path.h"

namespace vorna::content {

bool has_no_index_marker(std::string_view folder) {
    const std::string_view name = core::path_file_name(folder);
    if (name.size() >= no_index_suffix.size() && name.ends_with(no_index_suffix)) return true;
    const std::string marker = core::join_path(folder, never_index_marker);
    struct stat status {};
    return ::lstat(marker.c_str(), &status) == 0;
}

bool is_noindex_folder(std::string_view folder) {
    return core::has_platform_no_index_mark(folder) || has_no_index_marker(folder);
}

bool is_missing_error(const core::FsError& error) {
    return error.kind == core::ErrorKind::NotFound || error.kind == core::ErrorKind::NotADirectory;
}

} // namespace vorna::content
