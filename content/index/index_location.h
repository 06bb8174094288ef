// The private folder that holds the content index and the database's path in
// it. Modes and types are set and tested through descriptors opened without
// following links, so a link planted in place of the folder, the database or
// a side file makes the open fail rather than redirect the database.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "base/os_error.h"

namespace vorna::content {

inline constexpr std::string_view side_file_refused = "색인 부속 파일이 일반 파일이 아닙니다.";

// Makes base/content-index (0700) and base/content-index/index.sqlite3 (0600),
// checks the side files, and returns the database path.
std::expected<std::string, base::OsError> content_index_path(const std::string& base_folder);

// The database path followed by "-wal", "-shm" and "-journal".
std::array<std::string, 3> index_side_files(std::string_view database_path);

// The base folder for scratch files of the local engines: the fallback its
// caller passes (the system temporary folder), unchanged.
std::string scratch_base(std::string_view fallback);

}  // namespace vorna::content
