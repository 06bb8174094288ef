// What a window keeps for its sidebar besides the width, the collapsed
// sections and the hidden flag (which other views read too): the changes
// waiting to be saved, the expanded folder rows with their listings, the
// volumes and the handle of the scroll area. Lives for the window only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/explorer/location.h"
#include "core/stores/sidebar.h"
#include "kelv/element/virtual_list.h"
#include "kelv/executor/task.h"
#include "ui/sidebar/place_services.h"
#include "ui/sidebar/sidebar_sections.h"

namespace vorna::ui {

// Everything the rows are made from but the standard places (resolved once)
// and the listings (stamped instead: they can be long).
struct SidebarModelInputs {
    core::UiLanguage language = core::UiLanguage::Korean;
    std::vector<std::string> favourites;
    std::string home;
    SidebarVolumes volumes;
    std::vector<std::string> custom_tags;
    std::set<std::string> collapsed;
    std::map<std::string, std::string> expanded;
    std::uint64_t listings_stamp = 0;
    bool airdrop = false;
    core::Location location;
    bool operator==(const SidebarModelInputs&) const = default;
};

struct SidebarState {
    bool dirty = false;            // a change waits for save_sidebar_settings
    core::SidebarChanges changes;  // this window's changes since its last save
    bool resizing = false;         // the handle is being dragged

    std::optional<SidebarPlaces> places_cache;          // resolved once per window
    std::map<std::string, std::string> expanded;        // row key -> folder path
    std::map<std::string, SidebarListing> children;     // folder path -> its subfolders
    bool children_show_hidden = false;                  // what the listings were made with
    std::uint64_t generation = 0;                       // listings of an older one are dropped
    std::uint64_t listings_stamp = 0;                   // advanced at every change of `children`

    // The rows of the last frame and what they were made from: an expanded
    // folder can hold thousands of subfolders, so unchanged rows are kept.
    std::optional<SidebarModelInputs> model_inputs;
    std::shared_ptr<const std::vector<SidebarRow>> model;

    std::shared_ptr<const PlaceServices> places;        // none until the window starts it
    SidebarVolumes volumes = root_volume();
    // The 30-second re-read; held, not detached, so that closing the window ends it.
    std::optional<kelv::Task<void>> volume_timer;

    std::optional<std::string> hovered_branch; // key of the folder row under the pointer
    kelv::VirtualListHandle scroll;
    std::vector<std::size_t> shape; // row kinds of the last frame; a change re-measures the rows
};

} // namespace vorna::ui
