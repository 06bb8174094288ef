// The Tags location: every file and folder under the root that carries a
// tag. The tag source is asked first; when it cannot search, the folder tree
// is walked within a time and item budget, hidden folders and links left out.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/locations/location_listing.h"

namespace vorna::core {

inline constexpr std::size_t tagged_paths_limit = 5000;
inline constexpr double tag_walk_seconds = 60;
inline constexpr std::size_t tag_walk_items = 5'000'000;

struct TaggedFile {
    std::string path;
    std::vector<std::string> tags;
    bool operator==(const TaggedFile&) const = default;
};

struct TagScan {
    std::vector<TaggedFile> hits; // by path after a complete walk, else as found
    bool complete = false;
};

// Depth first from root; with a filter name, only hits with a tag equal to
// it once folded.
TagScan scan_tagged_files(const LocalFileSystem& fs, const TagSource& tags, std::string_view root, double seconds,
                          std::optional<std::string_view> filter, std::size_t max_items,
                          const std::atomic<bool>& cancel);

// The entries of found paths that still exist and have no hidden component
// below the root, in the order found.
std::vector<Entry> tagged_entries(std::span<const std::string> paths, std::string_view root);

// What could not be read is left out; only a missing tag source fails
// (not supported).
LocationResult list_tag_location(const LocalFileSystem& fs, const OsSources& sources, std::string_view tag);

} // namespace vorna::core
