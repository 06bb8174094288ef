// What a folder holds, for comparing a copy with its original byte for byte
// where the copy's file system keeps no modes or dates (a share).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "test_support/temp_folder.h"

namespace vorna::testing {

// Every entry below the folder by its relative path: "/" for a folder, the
// bytes for a file; an entry "(unreadable)" tells why the walk stopped.
inline std::map<std::string, std::string> tree_contents(const std::filesystem::path& root) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        entries[std::filesystem::relative(it->path(), root).string()] = it->is_directory() ? "/" : read_file(it->path());
    }
    if (error) entries["(unreadable)"] = error.message();
    return entries;
}

} // namespace vorna::testing
