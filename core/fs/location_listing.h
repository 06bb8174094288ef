// Listing a tab's location: folders are read from the disk; the other places
// are listed elsewhere and only named here so the caller can tell them apart.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/entry/entry.h"
#include "core/entry/listing_sort.h"
#include "core/explorer/location.h"
#include "core/fs/local_file_system.h"

namespace vorna::core {

struct FolderListing {
    std::vector<Entry> entries; // in the order the file system gave them
    TagsByPathKey tags;         // empty: a folder listing reads no tags
};

struct ListingFailure {
    std::string text; // one sentence in the requested language
};

// A location that is not a folder: Recent, Shared, Trash, or a tag with its name.
struct NotAFolder {
    Location location;
};

using LocationListing = std::variant<FolderListing, ListingFailure, NotAFolder>;

// The language is the catalog's index: 0 ko, 1 en, 2 ja, 3 es, 4 fr, 5 de.
LocationListing list_location(int language, const LocalFileSystem& fs, const Location& location);

} // namespace vorna::core
