// What a folder holds, for comparing a copy with its original byte for byte
// where the copy's file system keeps no modes or dates (a share), and what
// is left in it.
#pragma once

#include <filesystem>
#include <cstddef>
#include <map>
#include <string>
#include <system_error>

#include "test_support/temp_folder.h"

namespace vorna::testing {

// How a walk gives a symbolic link: as what it leads to (a linked file's
// bytes, "/" for a linked folder, whose entries are left out), or as
// "-> target", for a tree whose links are what is compared (an extraction's).
enum class Links { followed, as_targets };

// Every entry below the folder by its relative path: "/" for a folder, the
// bytes for a file, a link as `links` says; an entry "(unreadable)" tells why
// the walk stopped.
inline std::map<std::string, std::string> tree_contents(const std::filesystem::path& root,
                                                        Links links = Links::followed) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string& entry = entries[std::filesystem::relative(it->path(), root).string()];
        if (links == Links::as_targets && it->is_symlink())
            entry = "-> " + std::filesystem::read_symlink(it->path()).string();
        else
            entry = it->is_directory() ? "/" : read_file(it->path());
    }
    if (error) entries["(unreadable)"] = error.message();
    return entries;
}

// How many files the folder holds, at any depth; 0 while it is not there.
inline std::size_t files_in_tree(const std::filesystem::path& root) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        count += it->is_regular_file();
    return count;
}

// Whether a work folder is left directly inside the folder.
inline bool holds_work_folder(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().starts_with(".vorna-work-")) return true;
    return false;
}

} // namespace vorna::testing
