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

// One place or folder of the sidebar. Names of standard places are stored in
// Korean; views localize them with localized_place_label.
struct SidebarItem {
    std::string name;
    std::string path;
    // "home", "desktop", "documents", "downloads" or "folder" for favourites,
    // "apps" for Applications, "drive" for volumes, "folder" for subfolders.
    std::string_view kind = "folder";

    friend bool operator==(const SidebarItem&, const SidebarItem&) = default;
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
std::vector<SidebarItem> home_folder_items(const FolderCheck& is_folder, std::string_view home);

// One "drive" place per mount path, titled by the path's last component
// ("컴퓨터" for the root, "C:\" for a drive letter).
std::vector<SidebarItem> drive_items(std::span<const std::string> mount_paths);

// The Applications place when "/Applications" is a folder itself: a link
// there could send the sidebar anywhere.
std::optional<SidebarItem> applications_item(const FolderCheck& is_folder);

// The favourite folders as sidebar items: the home folder and its Desktop,
// Documents and Downloads get their kinds and Korean names, every other
// folder is a "folder" named by its last component.
std::vector<SidebarItem> favorite_items(std::span<const std::string> paths, std::optional<std::string_view> home);
// Whether the folder is the home folder, whose row stands under Locations
// whether or not it is a favourite: adding it to the favourites or removing
// it changes nothing the sidebar shows.
bool is_home_place(std::string_view path, std::optional<std::string_view> home);

} // namespace vorna::core
