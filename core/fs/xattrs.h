// The user's extended attributes ("user." names), read without following links.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fs/fs_error.h"

namespace vorna::core {

// (name, value) pairs sorted by name bytes; empty on a file system without attributes.
using XattrList = std::vector<std::pair<std::string, std::string>>;

// The "user." names of a NUL-separated attribute name list, sorted by bytes.
std::vector<std::string> user_xattr_names(std::string_view raw_list);

FsResult<XattrList> read_user_xattrs(std::string_view path);
FsResult<void> set_xattr(std::string_view path, std::string_view name, std::string_view value);
// The same through an open descriptor, for a tree walked by folder descriptors.
FsResult<XattrList> read_user_xattrs_of(int fd);

} // namespace vorna::core
