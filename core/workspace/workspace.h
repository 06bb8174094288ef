// The arrangement of one explorer window: panes side by side or stacked,
// tabs in each pane, and a history of places in each tab. Plain values owned
// by the window's screen state; no operation here touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/explorer/location.h"
#include "core/explorer/pane_layout.h"

namespace vorna::core {

// A tab remembers at most this many places; the oldest goes first.
inline constexpr std::size_t tab_history_limit = 200;

// The places a tab has shown, oldest first; never empty, `index` in range.
struct TabHistory {
    std::vector<Location> entries;
    std::uint64_t index = 0;

    friend bool operator==(const TabHistory&, const TabHistory&) = default;
};

struct Tab {
    std::uint64_t id = 0; // unique in its workspace; keys the tab's listing
    TabHistory history;

    const Location& current() const { return history.entries[history.index]; }
    Location current_location() const { return current(); }

    // Goes to a new place, dropping the forward history. False, with nothing
    // changed, when the place is the current one.
    bool push(Location location);
    // Goes to the parent of the current folder; none when there is no parent
    // (a root, a relative path, or a place that is not a folder).
    std::optional<Location> go_up();

    friend bool operator==(const Tab&, const Tab&) = default;
};

struct Pane {
    std::vector<Tab> tabs; // never empty
    std::uint64_t active = 0;

    friend bool operator==(const Pane&, const Pane&) = default;
};

enum class CloseTabOutcome : std::uint8_t {
    TabClosed = 0,
    PaneClosed = 1,
    LastTab = 2, // the window's only tab: nothing removed, the window should close
    Unchanged = 255,
};

// The layout that suits a number of panes, keeping the orientation (and the
// grid) of the previous layout. A count of 0 counts as 1, above 4 as 4.
PaneLayout layout_for_pane_count(PaneLayout previous, std::size_t count);
bool is_rows_layout(PaneLayout layout);

struct SavedWorkspace;

struct ExplorerWorkspace {
    std::vector<Pane> panes; // never empty
    std::uint64_t active_pane = 0;
    std::uint64_t next_id = 2; // above every tab id in use
    bool vertical = false;     // exactly when the layout is a rows layout
    PaneLayout layout = PaneLayout::single;

    // One pane with one tab (id 1) at the start place.
    static ExplorerWorkspace make(Location start);

    const Tab& active_tab() const;
    Tab& active_tab();

    // Copies of the focused tab's new current place; none when it did not move.
    std::optional<Location> go_back();
    std::optional<Location> go_forward();
    std::optional<Location> go_up();

    // New tabs go right after the focused pane's active tab and become
    // active; both return the new tab's id.
    std::uint64_t open_tab(Location location);
    std::uint64_t duplicate_tab();

    CloseTabOutcome close_tab(std::size_t pane, std::size_t tab);
    bool close_other_tabs(std::size_t pane, std::size_t tab);
    bool close_tabs_right(std::size_t pane, std::size_t tab);

    // Adds panes (copies of the focused tab) or folds surplus panes' tabs
    // into the last remaining pane, keeping the focused tab focused.
    void set_layout(PaneLayout new_layout);
    // Fits the layout to the panes there are, without adding or removing any.
    std::pair<PaneLayout, bool> fit_layout_to_panes();

    // A workspace from a saved arrangement (single-entry histories, ids from
    // 1); none when no saved pane has a place.
    static std::optional<ExplorerWorkspace> from_saved(const SavedWorkspace& saved);

    // Every tab's id and current place, pane by pane, tab by tab.
    std::vector<std::pair<std::uint64_t, Location>> tab_locations() const;

    // The layout with its counts of panes and tabs ("Side by Side, 2 panes,
    // 1 tab"), each count in the form its language says it in.
    std::string arrangement_text(UiLanguage language) const;

    friend bool operator==(const ExplorerWorkspace&, const ExplorerWorkspace&) = default;
};

struct SavedPane {
    std::vector<Location> tabs; // each tab's current place
    std::uint64_t active = 0;

    friend bool operator==(const SavedPane&, const SavedPane&) = default;
};

// A named arrangement of a window: no histories, no tab ids.
struct SavedWorkspace {
    std::uint64_t id = 0;
    std::string name;
    PaneLayout layout = PaneLayout::single;
    std::vector<SavedPane> panes;
    std::uint64_t active_pane = 0;

    static SavedWorkspace from_workspace(const ExplorerWorkspace& workspace, std::uint64_t id, std::string name);

    friend bool operator==(const SavedWorkspace&, const SavedWorkspace&) = default;
};

} // namespace vorna::core
