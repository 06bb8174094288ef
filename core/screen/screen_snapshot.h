// Read-only copies of a window's screen state for drawing: one record per
// pane describing its active tab, plus the window-wide flags. A snapshot owns
// all its data, so the state may change while a view still draws from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/entry/entry.h"
#include "core/explorer/location.h"
#include "core/explorer/pane_layout.h"
#include "core/listing/listing_view.h"
#include "core/view_state/view_state.h"

namespace vorna::core {

struct TabSnapshot {
    Location location;
    std::uint64_t id = 0;
    bool active = false; // the pane's active tab

    friend bool operator==(const TabSnapshot&, const TabSnapshot&) = default;
};

struct RowSnapshot {
    std::variant<Entry, GroupHeaderRow> row;
    std::uint32_t depth = 0; // tree-list level of an entry row
    // The flags and the rename text are set on entry rows only, and only
    // while the view holds the tab's place.
    bool selected = false;
    bool cursor = false;
    bool expanded = false;
    std::optional<std::string> rename_text; // the edited name of the row under inline rename

    friend bool operator==(const RowSnapshot&, const RowSnapshot&) = default;
};

struct PaneSnapshot {
    Location location; // the active tab's place
    std::vector<TabSnapshot> tabs;
    std::vector<std::string> hierarchy; // folder columns, top down; empty for other places
    std::vector<RowSnapshot> rows;
    std::string filter;
    std::vector<ListColumn> visible_columns;
    std::optional<std::string> error;
    // Tile size and mode as the place has them; sort key and direction as the view sorts.
    ViewSettings settings;
    std::uint64_t entry_count = 0;
    std::uint64_t selected_count = 0;
    std::uint64_t selected_size = 0; // bytes of the selected entries of known size
    bool focused = false;
    bool waiting = false; // the view does not hold the place yet and nothing failed
    bool loading = false;
    bool show_hidden = false;
    bool can_go_back = false;
    bool can_go_forward = false;
    bool has_parent = false;
    bool recent_order = false;
    ViewGrouping grouping = ViewGrouping::None;
};

struct ScreenSnapshot {
    std::vector<PaneSnapshot> panes;
    bool vertical = false; // panes stacked: rows2, rows3 or rows4
    bool multi_pane = false;
    bool shared = false; // one view setting for all folders
    bool can_paste = false;
    PaneLayout layout;
};

} // namespace vorna::core
