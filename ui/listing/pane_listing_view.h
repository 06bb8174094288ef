// One pane's listing: a child view of the explorer window with state of its
// own (its scroll positions, the details table's column gestures, the
// columns mode's folders and strip, the inline rename field, the width it was
// laid out at). It never reads the window while it renders: the window
// writes `inputs` before each frame, and the listing asks the window to act
// by emitting a `ListingRequest`, which the window handles once the
// listing's own update is over. One per pane; lives as long as its window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/screen/screen_snapshot.h"
#include "core/entry/listing_sort.h"
#include "core/view_state/view_state.h"
#include "kelv/app/app.h"
#include "kelv/element/virtual_list.h"
#include "ui/explorer/drag_items.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/listing_state.h"
#include "ui/listing/pane_rows.h"
#include "uikit/palette.h"

namespace vorna::ui {

struct ExplorerView;
struct HoverPreviewState;

// What a pane's listing asks of its window.
struct ListingRequest {
    // A left press on an entry: a double press opens it, else it selects
    // (Shift extends, Control toggles; a plain press on a selected entry keeps the selection).
    struct Press {
        std::size_t position = 0;
        int click_count = 1;
        bool shift = false;
        bool control = false;
    };
    // A click without a drag on a selected entry narrows the selection to it.
    struct NarrowSelection {
        std::size_t position = 0;
        std::string path;
    };
    struct ItemsMenu { // a right press on an entry
        std::size_t position = 0;
        kelv::Point at;
    };
    struct BackgroundMenu {
        kelv::Point at;
    };
    struct ColumnsMenu {
        kelv::Point at;
    };
    struct ToggleExpanded {
        std::string path;
    };
    struct OpenFolder { // a folder of the columns mode
        std::string path;
    };
    struct FocusPane {
        std::size_t pane = 0;
    };
    struct SortBy {
        core::ListColumn column = core::ListColumn::name;
    };
    struct MoveColumn {
        std::size_t to = 0;
        core::ListColumn column = core::ListColumn::name;
    };
    // Stores a column's width (a fit, or the names pinned at their laid-out width).
    struct SetColumnWidth {
        double width = 0;
        core::ListColumn column = core::ListColumn::name;
    };
    // A double press on a divider: the column fitted to its texts.
    struct FitColumn {
        core::ListColumn column = core::ListColumn::name;
    };
    // A move of a column edge's drag: shown at once, stored at the release.
    struct DragColumnWidth {
        double width = 0;
        core::ListColumn column = core::ListColumn::name;
    };
    struct EndColumnDrag {
        core::ListColumn column = core::ListColumn::name;
    };
    struct RenameText {
        std::string text;
    };
    struct CommitRename {
        std::string text;
    };
    // The pointer entering or leaving a video tile.
    struct HoverTile {
        std::string path;
        std::optional<double> modified;
        bool entered = false;
    };
    // The controls over a hovered video: -10 s, +10 s, open, a press on the scrub bar at x.
    struct HoverControl {
        enum class Kind : std::uint8_t { back, forward, open, scrub };
        Kind kind = Kind::open;
        std::string path;
        float x = 0;
    };
    // Rows of the program or files of another program dropped on a folder row.
    struct Drop {
        std::vector<std::string> paths;
        std::string folder;
        bool from_other_app = false;
        bool control_held = false;
    };
    std::variant<Press, NarrowSelection, ItemsMenu, BackgroundMenu, ColumnsMenu, ToggleExpanded, OpenFolder,
                 FocusPane, SortBy, MoveColumn, SetColumnWidth, FitColumn, DragColumnWidth, EndColumnDrag,
                 RenameText, CommitRename, HoverTile, HoverControl, Drop>
        value;
};

struct PaneListingView {
    using Cx = kelv::Context<PaneListingView>;

    // What the window hands its pane's listing before each frame. The rows
    // and the column widths are read in place from the window's screen: kelv
    // builds a window's whole tree in one frame (the root's render, then the
    // children it embeds, then the layout that builds the virtual lists'
    // items) with no command run in between, so they hold for that frame.
    // Handlers, which run between frames, never use `rows`: they ask by
    // position and path.
    struct Inputs {
        std::size_t pane_index = 0;
        bool focused = false;
        core::PaneSnapshot pane; // without rows; the focused pane's
        PaneRows rows;
        const core::ViewState* view_state = nullptr; // the window's, which lives as long as this view
        core::UiLanguage language = core::UiLanguage::Korean;
        uikit::Palette palette = uikit::Palette::for_mode(false);
        DateContext dates;
        std::shared_ptr<const core::TagsByPathKey> tags;
        std::shared_ptr<HoverPreviewState> hover; // none before the first hover
        std::uint64_t frame = 0;                  // the window's frames built
        kelv::FocusHandle focus;                  // the window's: presses give it the keys
        std::shared_ptr<const core::LocalFileSystem> fs; // the columns mode reads its upper folders
    };

    Inputs inputs;
    ColumnResize column_resize;
    std::uint8_t resized_column = no_column;
    kelv::ScrollHandle table_scroll;
    kelv::VirtualListHandle listing_scroll;
    kelv::ScrollHandle inactive_scroll; // while the pane has no focus
    std::optional<InlineRenameField> rename_field;
    std::map<std::string, ColumnFolder> column_folders; // columns mode, by folder path
    ColumnStrip column_strip;
    float listing_width = 900; // the listing area as last laid out

    kelv::AnyElement render(kelv::Window& window, Cx& cx);

    // Pointer moves and releases anywhere in the window: a column edge's drag leaves the table.
    void drag_column_edge(const kelv::MouseMoveEvent& event, Cx& cx);
    void end_column_drag(Cx& cx);
    // The rename field's text handed to the window, and the field closed.
    void commit_rename(Cx& cx);
};

using ListingCx = PaneListingView::Cx;

// A folder's row as a drop target: what is dropped on it goes to the window
// as a `ListingRequest::Drop`.
kelv::Div listing_drop_target(kelv::Div element, kelv::WeakEntity<PaneListingView> listing, std::string folder,
                              kelv::Hsla highlight);

} // namespace vorna::ui
