// trash-origins.json in the data folder's "explorer" folder: the program's
// own record of where trashed items came from, a compact JSON object from an
// item's path in the trash to "dev:ino", a tab and its origin. The info
// records hold the origins on this platform, so the record is only kept
// tidy: an item restored or deleted for good leaves it.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/store_error.h"

namespace vorna::platform {

std::optional<std::filesystem::path> trash_origins_path();

// A missing or unreadable file, or one that is not an object of texts, is
// an empty record.
std::map<std::string, std::string> load_trash_origins(const std::filesystem::path& path);

// Removes the item's member under the store's lock and writes the record back
// (also when nothing was removed); an unreadable record is set aside first.
// Without a data folder nothing happens.
std::expected<void, core::StoreError> forget_trash_origin(std::string_view item);
std::expected<void, core::StoreError> forget_trash_origin_in(const std::filesystem::path& record, std::string_view item);

} // namespace vorna::platform
