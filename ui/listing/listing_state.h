// What an explorer window keeps of its listing between frames: gestures in
// progress on the details table, where the listing was last laid out, the
// inline rename field, the folders the columns mode has read and where the
// columns mode and the panes without focus are scrolled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "core/view_state/view_state.h"
#include "kelv/element/element.h"
#include "kelv/element/text_input.h"
#include "kelv/element/virtual_list.h"

namespace vorna::ui {

// A ListColumn as one byte, 255 for none.
inline constexpr std::uint8_t no_column = 255;

// A column edge being dragged: from the press on its resize handle to the
// button's release anywhere in the window.
struct ColumnResize {
    float start_x = 0;
    std::uint8_t column = no_column;
    double start_width = 0;
};

// A folder of the columns mode, as read for it, and where its column is scrolled.
struct ColumnFolder {
    std::vector<core::Entry> entries;
    bool loading = true;
    bool failed = false;
    kelv::ScrollHandle scroll;
};

// The columns mode's strip of columns, which scrolls sideways. It brings its
// last column (the current folder) into view whenever a column comes or goes
// and whenever the window changes size.
struct ColumnStrip {
    kelv::ScrollHandle scroll;
    std::size_t columns = 0; // as last drawn
    kelv::Size window;       // as last drawn
};

struct ListingCells {
    float listing_width = 900; // the listing area as last laid out
};

struct InlineRenameField {
    kelv::TextInputHandle input;
    std::string path; // the item the field edits
};

class RepaintSubscription;

// The window's listing between frames, kept by the view (`view.listing`).
struct ListingState {
    std::shared_ptr<ListingCells> listing_cells = std::make_shared<ListingCells>();
    ColumnResize column_resize;
    std::uint8_t resized_column = no_column;
    kelv::ScrollHandle table_scroll;
    kelv::VirtualListHandle listing_scroll;
    std::optional<InlineRenameField> rename_field;
    std::map<std::string, ColumnFolder> column_folders; // columns mode, by folder path
    ColumnStrip column_strip;
    std::map<std::size_t, kelv::ScrollHandle> inactive_scrolls; // panes without focus, by pane
    // The thumbnail, video-length and application-icon listeners; they end with the window.
    std::array<std::shared_ptr<RepaintSubscription>, 3> repaint_subscriptions;
};

} // namespace vorna::ui
