// A folder's tree as text, to compare two trees whole in a test: every file,
// link and folder below a root by its relative path, with its mode and, for a
// file, its content.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "test_support/temp_folder.h"

namespace vorna::testing {

inline std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        struct stat status {};
        ::lstat(it->path().c_str(), &status);
        std::string entry = std::to_string(status.st_mode);
        if (S_ISREG(status.st_mode)) entry += ":" + read_file(it->path());
        tree[it->path().lexically_relative(root).string()] = entry;
    }
    return tree;
}

} // namespace vorna::testing
