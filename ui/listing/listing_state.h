// The window's side of its panes' listings: one child view per pane
// (pane_listing_view.h) and the records those children keep between frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "kelv/app/entity.h"
#include "kelv/app/subscription.h"
#include "kelv/element/element.h"
#include "kelv/element/virtual_list.h"
#include "kelv/element/text_input.h"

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
    kelv::VirtualListHandle scroll;
};

// The columns mode's strip of columns, which scrolls sideways. It brings its
// last column (the current folder) into view whenever a column comes or goes
// and whenever the window changes size.
struct ColumnStrip {
    kelv::ScrollHandle scroll;
    std::size_t columns = 0; // as last drawn
    kelv::Size window;       // as last drawn
};

struct InlineRenameField {
    kelv::TextInputHandle input;
    std::string path; // the item the field edits
};

class RepaintSubscription;
struct PaneListingView;

// The window's listings, kept by the view (`view.listing`).
struct ListingState {
    std::vector<kelv::Entity<PaneListingView>> panes; // by pane index
    std::vector<kelv::Subscription> requests;         // one per pane
    // The thumbnail, video-length and application-icon listeners; they end with the window.
    std::array<std::shared_ptr<RepaintSubscription>, 3> repaint_subscriptions;
};

} // namespace vorna::ui
