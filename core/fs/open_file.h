// Opening regular files for reading without being led elsewhere: no final
// link is followed, a FIFO or device neither blocks nor is accepted, and a
// file inside a folder is reached one plain name at a time.
#pragma once

#include <string_view>

#include "core/fs/fs_error.h"
#include "core/fs/item_kind.h"
#include "base/unique_fd.h"

namespace vorna::core {

struct OpenRegularFile {
    base::UniqueFd fd;           // read-only, non-blocking, close-on-exec
    EntryMetadata metadata; // of the open descriptor; no birth time
};

// Anything but a regular file fails with "일반 파일이 아닙니다.".
FsResult<OpenRegularFile> open_regular_file(std::string_view path);

// A regular file below the root, with no link anywhere on the way (the root's
// own folders included). A path outside the root or with a "." or ".." part
// fails with "폴더 안의 파일이 아닙니다.".
FsResult<OpenRegularFile> open_file_within(std::string_view root, std::string_view path);

// Whether the platform marks a folder to be kept out of the content index;
// Linux has no such mark (the marker file is looked for separately).
inline bool has_platform_no_index_mark(std::string_view) { return false; }

} // namespace vorna::core
