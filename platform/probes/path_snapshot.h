// A path at one moment, as a scripted run compares it before and after a
// drag: missing, or present with what a drag could change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::platform {

struct PathTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const PathTime&) const = default;
};

// A path at one moment: missing, or present with what a drag could change.
struct PathSnapshot {
    bool present = false;
    std::optional<PathTime> modified;
    std::uint64_t size = 0;
    bool is_folder = false;
    std::optional<std::string> content; // a file's bytes; none for a folder or an unreadable file
    bool operator==(const PathSnapshot&) const = default;
};

// Links followed; an unreadable path is missing.
PathSnapshot snapshot_path(std::string_view path);

} // namespace vorna::platform
