// What the desktop services say about one item: its size and time, name and
// whether it is a folder, read from its metadata with links followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::platform {

struct FileInfo {
    std::optional<std::uint64_t> size; // regular files only
    std::optional<double> modified;    // seconds since the epoch; none before it
    std::string path;                  // as given
    std::string name;                  // its last component
    std::vector<std::string> labels;   // never filled on this system
    bool is_folder = false;
    bool operator==(const FileInfo&) const = default;
};

// None when the metadata cannot be read (the item is gone, for example).
std::optional<FileInfo> file_info_of_path(std::string_view path);

} // namespace vorna::platform
