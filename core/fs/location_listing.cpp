#include "core/fs/location_listing.h"

#include "core/fs/folder_listing.h"

namespace vorna::core {

LocationListing list_location(int language, const LocalFileSystem& fs, const Location& location) {
    const auto* folder = std::get_if<Location::Folder>(&location.place);
    if (folder == nullptr) return NotAFolder{location};
    auto entries = list_folder_entries(language, fs, folder->path);
    if (!entries) return ListingFailure{std::move(entries.error())};
    return FolderListing{std::move(*entries), {}};
}

} // namespace vorna::core
