// The Info panel: a child view of the explorer window, the 300 px column at
// its right edge that describes what the focused pane has selected (nothing,
// one item, or several). It draws from the inputs the window writes before
// each frame and from its own state (the More Info disclosure and the cloud
// status of the items it showed), and asks the window to act by emitting an
// `InfoPanelRequest`. Lives as long as its window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/entry/entry.h"
#include "core/explorer/location.h"
#include "core/listing/listing_view.h"
#include "core/locations/cloud_status.h"
#include "core/stores/tag_store.h"
#include "kelv/app/app.h"
#include "uikit/palette.h"

namespace vorna::ui {

// What the panel asks of its window.
struct InfoPanelRequest {
    struct Close {};
    // Selects the item at that entry-row position alone and opens it.
    struct OpenAt {
        std::uint64_t position = 0;
    };
    struct QuickLook {};
    struct EditTags {};
    // The menu of one permission class (0 owner, 1 group, 2 everyone else) at the pointer.
    struct PermissionMenu {
        std::uint8_t access_class = 0;
        kelv::Point position;
    };
    struct Notice {
        std::string text;
    };
    std::variant<Close, OpenAt, QuickLook, EditTags, PermissionMenu, Notice> value;
};

// The focused pane's selection as the panel describes it, gathered in one
// pass over its selected rows; only the first few entries are kept.
struct InfoSelection {
    static constexpr std::size_t listed = 8;
    std::uint64_t count = 0;
    std::uint64_t file_bytes = 0;     // of the picked files with a known size
    std::uint64_t folders = 0;        // picked items that are not files
    std::uint64_t first_position = 0; // entry-row position of the first picked item
    std::vector<core::Entry> first;   // the first `listed` picked entries, in row order
    // What it was counted from (`core::View::selection_stamp`, the selection's
    // size): while both stay it need not be counted again.
    std::uint64_t stamp = 0;
    std::size_t selection_size = 0;

    bool counted_from(const core::View& listing) const;
};

struct InfoPanelView {
    using Cx = kelv::Context<InfoPanelView>;

    struct Inputs {
        core::UiLanguage language = core::UiLanguage::Korean;
        uikit::Palette palette = uikit::Palette::for_mode(false);
        std::int64_t utc_offset_seconds = 0;
        core::Location location; // the focused pane's
        InfoSelection selection;
        // The one picked folder's size text (the window counts it); empty when
        // no Folder Size row is due.
        std::string folder_size;
        std::shared_ptr<const core::TagSource> tags; // none: no Tags row
    };

    Inputs inputs;
    bool more_info_expanded = false;

    // The cloud status of the items shown, read from the process's provider;
    // a provider installed since the last frame starts it afresh.
    std::shared_ptr<const core::CloudProvider> cloud_provider;
    core::CloudBook cloud;

    kelv::AnyElement render(kelv::Window& window, Cx& cx);

    // ---- info_panel_cloud.cpp
    // Starts a status read of the path when one is due.
    void refresh_cloud_status(const std::string& path, Cx& cx);
    // Starts the download of an online-only item; nothing for any other.
    void download_cloud_item(std::string path, Cx& cx);
    // Follows the process's provider: a new one resets every record.
    void follow_cloud_provider();
};

// The listing's selected entry rows, counted in row order.
InfoSelection info_selection_of(const core::View& listing);

} // namespace vorna::ui
