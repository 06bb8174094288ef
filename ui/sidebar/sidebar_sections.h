// The sidebar as a flat list of rows: Recents and Shared, then the
// Favorites, Locations and Tags sections with their headers, and under every
// expanded folder row its subfolders one level deeper. A plain value, built
// afresh for every frame from what the window holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/explorer/location.h"
#include "core/explorer/standard_places.h"
#include "core/text/ui_language.h"

namespace vorna::ui {

// The standard places a window resolves once.
struct SidebarPlaces {
    std::vector<core::SidebarItem> places; // Applications, when "/Applications" is a folder
    std::optional<core::SidebarItem> home;
};

// The home is the first "home" favourite's path, else HOME, else none.
SidebarPlaces sidebar_places(std::span<const core::SidebarItem> favorites, const core::FolderCheck& is_folder);

// The subfolders of an expanded folder as far as they are known: a listing
// under way shows nothing, a failed one a message until the row is expanded again.
struct SidebarListing {
    enum class State : std::uint8_t { pending, failed, listed };
    State state = State::pending;
    std::vector<core::SidebarItem> items;
};

namespace sidebar_rows {
struct Header {
    std::string_view id; // "favorites", "locations" or "tags"
    std::string_view title;
    bool collapsed = false;
    bool can_add = false;
    bool operator==(const Header&) const = default;
};
struct Place {
    core::Location location;
    std::string_view id; // "recent", "shared" or "trash"
    std::string_view icon;
    std::string_view label;
    bool operator==(const Place&) const = default;
};
struct Tag {
    std::string name;
    bool operator==(const Tag&) const = default;
};
// A folder: favourite, home, volume or subfolder. Keys tell rows apart:
// "fav:", "loc:" or "vol:" and the path, and for a subfolder the parent's
// key, '>' and its own path.
struct Item {
    std::string key;
    std::string path;
    std::string label;
    std::optional<std::string_view> icon;
    unsigned depth = 0;
    bool ejectable = false;
    bool expanded = false;
    bool operator==(const Item&) const = default;
};
struct Action {
    std::string_view id; // "network" (or "airdrop" where offered)
    std::string_view icon;
    std::string_view label;
    bool opens_network = false;
    bool operator==(const Action&) const = default;
};
struct Message {
    std::string text;
    unsigned depth = 0;
    bool operator==(const Message&) const = default;
};
} // namespace sidebar_rows

using SidebarRow = std::variant<sidebar_rows::Header, sidebar_rows::Place, sidebar_rows::Tag, sidebar_rows::Item,
                                sidebar_rows::Action, sidebar_rows::Message>;

// Everything the rows are made from.
struct SidebarInputs {
    core::UiLanguage language = core::UiLanguage::Korean;
    const SidebarPlaces* places = nullptr;
    std::span<const core::SidebarItem> favorites;
    std::span<const core::SidebarItem> volumes;
    const std::set<std::string>* ejectable = nullptr;
    std::span<const std::string> custom_tags;
    const std::set<std::string>* collapsed = nullptr;
    const std::map<std::string, std::string>* expanded = nullptr; // row key -> folder path
    const std::map<std::string, SidebarListing>* children = nullptr; // folder path -> listing
    bool airdrop_available = false;
    const core::Location* location = nullptr; // the focused pane's
};

std::vector<SidebarRow> sidebar_sections(const SidebarInputs& inputs);

// The text each row shows, in row order.
std::vector<std::string> sidebar_labels(std::span<const SidebarRow> rows, core::UiLanguage language);
// The volume rows: (path, ejectable), in row order.
std::vector<std::pair<std::string, bool>> sidebar_volume_rows(std::span<const SidebarRow> rows);

} // namespace vorna::ui
