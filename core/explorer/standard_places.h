// The standard places of a home folder (Home, Desktop, Documents, ...) and
// the drives: their localized titles and the sidebar's place items.
#pragma once

#include "core/entry/entry.h"
#include "core/text/ui_language.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// A place of the sidebar. Titles are built in Korean; views localize them
// with localized_place_label.
struct PlaceItem {
    std::string title;
    std::string path;
    std::string_view icon; // "home", "desktop", "documents", "downloads", "drive" or "apps"

    friend bool operator==(const PlaceItem&, const PlaceItem&) = default;
};

// The title of a standard folder name ("Desktop", "Documents", ...; exact,
// case-sensitive) in `language`, or none.
std::optional<std::string_view> standard_folder_title(UiLanguage language, std::string_view folder_name);

// "홈" for the home folder itself, the Korean title for a standard folder
// directly inside it, none otherwise and whenever there is no home folder.
std::optional<std::string_view> standard_folder_ko_name(std::string_view path, std::optional<std::string_view> home);

// The title shown for an entry: a standard folder of the home folder (and the
// home folder itself) under its localized title, everything else under its
// display name or its name.
std::string display_title(UiLanguage language, const Entry& entry, std::optional<std::string_view> home);

// The sidebar label of a place: a place stored under the Korean title of a
// standard folder follows the language; any other label stays as stored.
std::string localized_place_label(UiLanguage language, std::string_view label, std::string_view path);

// Answers whether a folder, not a link to one, is at a path; errors answer no.
using FolderCheck = std::function<bool(std::string_view path)>;

// Home, then Desktop, Documents and Downloads of the home folder where
// `is_folder` finds them.
std::vector<PlaceItem> home_folder_items(const FolderCheck& is_folder, std::string_view home);

// One "drive" place per mount path, titled by the path's last component
// ("컴퓨터" for the root, "C:\" for a drive letter).
std::vector<PlaceItem> drive_items(std::span<const std::string> mount_paths);

// Answers whether something exists at a path; errors answer no.
using ExistenceCheck = std::function<bool(std::string_view path)>;

// The Applications place when "/Applications" exists.
std::optional<PlaceItem> applications_item(const ExistenceCheck& exists);

} // namespace vorna::core
