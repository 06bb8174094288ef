// Values of the details view's further columns (created, last used, added,
// version, description) that a listing does not fill for every item, read from
// the item's own status through a process-wide cache so that redraws do not
// ask the file system again.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/entry/column_kind.h"
#include "core/entry/entry.h"

namespace vorna::core {

struct FileDetails {
    std::optional<double> created;   // birth time, seconds since the epoch
    std::optional<double> last_used; // access time
    std::optional<double> added;
    std::optional<std::string> version;
    std::optional<std::string> description;
    bool operator==(const FileDetails&) const = default;
};

// The cache is emptied whole before an insertion that finds this many paths.
inline constexpr std::size_t file_details_cache_limit = 20'000;

// The dates of the item itself (a link is not followed); every field absent
// when its status cannot be read.
FileDetails file_dates_of(std::string_view path);

// file_dates_of through the cache, with the registered provider's values
// taking precedence. Any thread; the file system and the provider are asked
// outside the cache lock.
FileDetails file_details(std::string_view path);

// The details a platform can add for a path, given its computed last access
// time; its present values win. Set once, at start, before any lookup.
using FileDetailsProvider = std::function<FileDetails(std::string_view path, std::optional<double> last_used)>;
// False, and nothing changes, when a provider is set already.
bool set_file_details_provider(FileDetailsProvider provider);

// The entry's own version or description when it has one, else the cached
// details'; none for any other column.
std::optional<std::string> details_text_column(const Entry& entry, ColumnKind column);

// How many paths the cache holds now.
std::size_t file_details_cache_size();

} // namespace vorna::core
