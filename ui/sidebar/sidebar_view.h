// The sidebar: a child view of the explorer window with state of its own
// (the expanded folder rows and their listings, the volumes, the rows of the
// last frame, the width drag under way). It never reads the window while it
// renders: the window writes `inputs` before each frame, and the sidebar asks
// the window to act by emitting a `SidebarRequest`, which the window handles
// once the sidebar's own update is over. Lives as long as its window.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/explorer/location.h"
#include "core/fs/local_file_system.h"
#include "kelv/app/app.h"
#include "kelv/element/virtual_list.h"
#include "kelv/executor/task.h"
#include "ui/sidebar/place_services.h"
#include "ui/sidebar/sidebar_sections.h"
#include "uikit/palette.h"

namespace vorna::ui {

struct ExplorerView;

// What the sidebar asks of its window.
struct SidebarRequest {
    struct Open {
        core::Location location; // a place, a tag or a folder row
    };
    struct AddFavorite {
        std::string folder;
    };
    struct ContextMenu {
        std::string path;
        kelv::Point position;
    };
    struct OpenNetwork {}; // the Network row
    // The refresh found other network file systems mounted; `mounted` holds
    // those that were not there at the refresh before (none at the first).
    struct NetworkMounts {
        std::vector<platform::NetworkMount> mounts;
        std::vector<std::string> mounted;
    };
    struct Message {
        std::string title;
        std::string detail;
    };
    // A volume was ejected: what the windows show of it is gone.
    struct Ejected {
        std::string root;
    };
    // The handle dragged to a width (already clamped), or below the width
    // that hides the sidebar down to its strip (none).
    struct Resize {
        std::optional<float> width;
    };
    struct EndResize {};
    struct ResetWidth {};
    struct ToggleSection {
        std::string id;
    };
    std::variant<Open, AddFavorite, ContextMenu, OpenNetwork, NetworkMounts, Message, Ejected, Resize, EndResize,
                 ResetWidth, ToggleSection>
        value;
};

// Everything the rows are made from but the standard places (resolved once)
// and the listings (stamped instead: they can be long).
struct SidebarModelInputs {
    core::UiLanguage language = core::UiLanguage::Korean;
    std::vector<std::string> favorites;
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

struct SidebarView {
    using Cx = kelv::Context<SidebarView>;

    // What the window hands its sidebar before each frame.
    struct Inputs {
        core::UiLanguage language = core::UiLanguage::Korean;
        uikit::Palette palette = uikit::Palette::for_mode(false);
        core::Location location; // the focused pane's
        bool show_hidden = false;
        std::vector<std::string> favorites;
        std::string home = "/";
        std::vector<std::string> custom_tags;
        std::set<std::string> collapsed; // ids of the collapsed sections
        float width = 224;
        bool hidden = false; // reduced to its strip
    };

    // Starts reading the volumes; `explorer` is the window's view.
    static SidebarView make(std::shared_ptr<const core::LocalFileSystem> fs,
                            std::shared_ptr<const PlaceServices> places, kelv::WeakEntity<ExplorerView> explorer,
                            Cx& cx);

    Inputs inputs;
    std::shared_ptr<const core::LocalFileSystem> fs;
    kelv::WeakEntity<ExplorerView> explorer; // the window's view: drops on rows go to it
    bool resizing = false;                   // the handle is being dragged

    std::optional<SidebarPlaces> places_cache;      // resolved once per window
    std::map<std::string, std::string> expanded;    // row key -> folder path
    std::map<std::string, SidebarListing> children; // folder path -> its subfolders
    bool children_show_hidden = false;              // what the listings were made with
    std::uint64_t generation = 0;                   // listings of an older one are dropped
    std::uint64_t listings_stamp = 0;               // advanced at every change of `children`

    // The rows of the last frame and what they were made from: an expanded
    // folder can hold thousands of subfolders, so unchanged rows are kept.
    std::optional<SidebarModelInputs> model_inputs;
    std::shared_ptr<const std::vector<SidebarRow>> model;

    std::shared_ptr<const PlaceServices> places;
    SidebarVolumes volumes = root_volume();
    bool volumes_read = false; // the first read has arrived
    // The 30-second re-read; held, not detached, so that closing the window ends it.
    std::optional<kelv::Task<void>> volume_timer;

    std::optional<std::string> hovered_branch; // key of the folder row under the pointer
    kelv::VirtualListHandle scroll;
    std::vector<std::size_t> shape; // row kinds of the last frame; a change re-measures the rows

    // ---- sidebar_view.cpp
    kelv::AnyElement render(kelv::Window& window, Cx& cx);

    // ---- sidebar_actions.cpp
    // The rows for the current inputs, after the caches are brought up to date.
    std::shared_ptr<const std::vector<SidebarRow>> rows();
    void sync_caches();
    void load_children(const std::string& path, Cx& cx);
    void toggle_branch(const std::string& key, const std::string& path, Cx& cx);
    // Pointer moves and releases anywhere in the window: the drag leaves the sidebar.
    void drag_width(const kelv::MouseMoveEvent& event, kelv::Window& window, Cx& cx);
    void end_drag(const kelv::MouseUpEvent& event, kelv::Window& window, Cx& cx);
    void eject_volume(const std::string& path, Cx& cx);
    // Reads the volumes now; `make` repeats it every 30 seconds. The same
    // read re-checks the connected places and registers every mounted
    // WebDAV folder as a remote root.
    void refresh_volumes(Cx& cx);
};

} // namespace vorna::ui
