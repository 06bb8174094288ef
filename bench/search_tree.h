// The trees the name search is timed on, beside fdfind: 500,000 empty files
// with realistic names in 20,000 folders (100 folders of 200), or 100,000 in
// 4,000 (20 of 200), every 100th file named with the word searched for.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/realistic_names.h"

namespace vorna::bench {

inline constexpr std::string_view search_tree_word = "quokka";

// Makes the tree as `root`/tree unless a finished one is there (`root`/.complete);
// answers the tree's path.
inline std::filesystem::path ensure_search_tree(const std::filesystem::path& root, std::size_t top_folders = 100) {
    namespace fs = std::filesystem;
    constexpr std::size_t folders_per_top = 200;
    constexpr std::size_t files_per_folder = 25;
    const fs::path done = root / ".complete";
    if (fs::exists(done)) return root / "tree";
    fs::remove_all(root);
    const std::vector<std::string> names = realistic_names(files_per_folder * 40);
    std::size_t file_number = 0;
    for (std::size_t top = 0; top < top_folders; ++top) {
        for (std::size_t sub = 0; sub < folders_per_top; ++sub) {
            const fs::path folder = root / "tree" / fmt::format("Projects {:03}", top) / fmt::format("part-{:03}", sub);
            fs::create_directories(folder);
            for (std::size_t i = 0; i < files_per_folder; ++i, ++file_number) {
                std::string name = names[(file_number * 7) % names.size()];
                name = file_number % 100 == 0 ? fmt::format("{} {} {}", search_tree_word, file_number, name)
                                              : fmt::format("{} {}", file_number, name);
                const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) ::close(fd);
            }
        }
    }
    const int fd = ::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return root / "tree";
}

} // namespace vorna::bench
