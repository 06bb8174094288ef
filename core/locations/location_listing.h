// Listing what a tab shows: a folder, the Recent items, the items shared
// with the user, the Trash or a tag. Runs on a background task; the sources
// are shared between a window's listing tasks and safe on any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "core/entry/listing_sort.h"
#include "core/explorer/location.h"
#include "core/fs/local_file_system.h"
#include "core/stores/tag_store.h"
#include "core/text/ui_language.h"
#include "core/transfers/trash_source.h"

namespace vorna::core {

// The items shared with the user; this program has no such source.
class SharedSource {
public:
    virtual ~SharedSource() = default;
    virtual FsResult<std::vector<std::string>> list(std::string_view root) const = 0;
};

// What the listings need besides the file system, built once per window.
struct OsSources {
    std::string root = "/";                          // where shared and tagged items are looked for
    std::optional<std::filesystem::path> recents;    // recents.json; none without a data folder
    std::shared_ptr<const TagSource> tags;           // none: nothing is tagged
    std::shared_ptr<const TrashSource> trash;        // none: the Trash cannot be read
    std::shared_ptr<const SharedSource> shared;      // none: the Shared location is not supported
};

struct LocationEntries {
    std::vector<Entry> entries; // in display order
    TagsByPathKey tags;
    // A folder's titles keyed as it was read, for the first sort of its rows.
    std::shared_ptr<const NaturalKeys> title_keys;
};

// A failure with the sentence the tab shows; without one, the location is
// not supported here.
struct LocationFailure {
    std::optional<std::string> message;
};

using LocationResult = std::expected<LocationEntries, LocationFailure>;

LocationResult list_os_location(UiLanguage language, const LocalFileSystem& fs, const OsSources& sources,
                                 const Location& location);

// An entry from the path's metadata, links followed (a dangling link is a
// file with the link's own size); none when even the link cannot be read.
std::optional<Entry> entry_from_path(std::string_view path);

// "This location is not supported yet." in the language.
std::string location_not_supported_text(UiLanguage language);

// The tags of the entries, or none without a tag source.
TagsByPathKey tags_of_entries(std::span<const Entry> entries, const OsSources& sources);

} // namespace vorna::core
