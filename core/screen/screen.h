// The navigation state of one explorer window and the reducer that changes
// it. `Screen::update` turns a command into new state and a list of effects
// for the window to run in order; it never reads or writes outside the state,
// never blocks and never fails. Listing requests carry a token: only a result
// with the newest token of its tab is applied, so a slow answer to an older
// request can never overwrite a newer one.
//
// The commands are handled in groups, one source file each:
// screen_navigation.cpp (places, history, listing results),
// screen_tabs.cpp (tabs, panes, layout), screen_view_settings.cpp (sorting,
// modes, filters, columns), screen_keys.cpp (selection and keys; which keys
// reach the reducer is said in screen_command.h), screen_file_commands.cpp
// (rename, clipboard, paste, delete, undo). Snapshots for drawing: screen_snapshot.h.
// A listing's rows made before it arrives: listing_landing.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/clipboard/clipboard_files.h"
#include "core/explorer/location.h"
#include "core/listing/listing_view.h"
#include "core/screen/listing_landing.h"
#include "core/screen/screen_command.h"
#include "core/screen/screen_effect.h"
#include "core/screen/screen_snapshot.h"
#include "core/view_state/view_state.h"
#include "core/workspace/workspace.h"

namespace vorna::core {

struct RenameState {
    std::string path; // the item being renamed, as shown
    std::string text; // the edited name

    friend bool operator==(const RenameState&, const RenameState&) = default;
};

// The listing side of one tab.
struct TabView {
    std::optional<Location> loaded; // the place whose listing `view` holds
    View view;
    std::string type_ahead;
    double type_ahead_time = 0; // Unix seconds of the last typed character
    std::vector<std::string> pending_selection; // selected when the next listing arrives
    // A reload asked to keep the selection of when the listing arrives where
    // its rows remain, in place of `pending_selection`.
    bool keep_selection_when_listed = false;
    // The selection and cursor when `pending_selection` was set: a user who
    // picks something else before the listing arrives keeps that choice.
    std::vector<std::string> selection_when_pending;
    std::optional<std::string> cursor_when_pending;
    std::optional<std::string> error;           // the last failed listing's message
    std::optional<RenameState> rename;
    std::uint64_t request = 0; // token of the newest listing request
    bool loading = false;
    bool recent_order = false; // Recent shown newest first
    bool trash_storage = false; // `loaded` keeps a trash's own items (ListingLoaded::trash_storage)

    void select_when_listed(std::vector<std::string> paths);
    // Refresh: the selection stays as it is when the listing arrives (no
    // copy of it is kept, however large it is).
    void keep_selection_until_listed();
    // Whether the selection or cursor moved since `select_when_listed`.
    bool selection_moved_since_pending() const;
};

struct Screen {
    ExplorerWorkspace workspace;
    ViewState view_state;
    std::optional<ClipboardList> clipboard; // the window's own copy or cut list
    std::optional<std::string> home;        // the user's home folder
    std::unordered_map<std::uint64_t, TabView> views; // by tab id
    std::uint64_t request_counter = 0;                // the last token handed out
    std::int64_t utc_offset = 0; // seconds east of UTC; set once by the window

    // The state and the listing requests of every pane's active tab.
    static std::pair<Screen, ScreenEffects> make(ExplorerWorkspace workspace, ViewState view_state,
                                                 std::optional<std::string> home);

    ScreenEffects update(ScreenCommand command);
    // One TabView per tab: missing ones created empty, those of closed tabs dropped.
    void sync_views();

    // The tab's selected paths as its entries spell them, in row order; empty
    // while its view holds another place than the tab shows.
    std::vector<std::string> tab_snapshot(std::uint64_t tab_id) const;
    std::vector<std::string> active_tab_snapshot() const;
    // What the window draws: every pane's active tab and the window-wide flags.
    // `with_rows` false leaves every pane's `rows` empty: a copy of each row
    // costs a frame tens of milliseconds in a large folder, and the window's
    // bars read only the counts.
    ScreenSnapshot pane_snapshots(bool with_rows = true) const;

    // ---- Shared steps of the commands; they act on the focused tab (the
    // active tab of the active pane) unless given a tab id.
    std::uint64_t focused_tab_id() const;
    const Tab* find_tab(std::uint64_t tab_id) const;
    std::optional<ScreenEffect> load_listing_effect(std::uint64_t tab_id);
    ScreenEffects navigate(Location location);
    ScreenEffects reload_active_tab();
    // A listing for each tab whose folder is one of these, but `except`.
    ScreenEffects reload_tabs_showing(const std::vector<std::string>& folders, std::optional<std::uint64_t> except);
    ScreenEffects after_history_move(std::optional<Location> moved);
    // Back, forward or up: the folder left is selected where the step lands, when it is listed there.
    ScreenEffects history_step(std::optional<Location> (ExplorerWorkspace::*step)());
    // Loads the focused tab unless it already holds its place; then saves the workspace.
    ScreenEffects refresh_focused_tab();
    // Loads each pane's active tab that does not hold its place; then saves the workspace.
    ScreenEffects refresh_shown_tabs();
    bool view_is_current(std::uint64_t tab_id) const;
    // Whether the focused tab shows the rows of its place and they are a
    // trash's own items, which are not moved to a trash again.
    bool shows_trash_storage() const;
    TabView& active_view_mut();
    std::optional<std::string> active_folder_path() const;
    void apply_view_settings(std::uint64_t tab_id, const Location& location);
    // The settings a listing of the tab's current place arriving now would be
    // shown with; none for an unknown tab. Asked when the listing is
    // requested, it lets the rows be built before they arrive.
    std::optional<ListingShape> listing_shape(std::uint64_t tab_id) const;
    // With it, the tab's selection as a reload of its place arriving keeps
    // it, for the rows to be matched where they are made; none for a new
    // place or a selection the arrival keeps at little cost.
    std::shared_ptr<View::SelectionImage> listing_selection_image(std::uint64_t tab_id) const;
    void reapply_view_settings();
    ScreenEffects open_entry(const Entry& entry);
    ScreenEffects open_selection();
    ScreenEffects key_left_right(bool right);
    ScreenEffects commit_rename();
    ScreenEffects copy_selection(bool cut);

    // ---- One handler per command.
    ScreenEffects handle(ScreenCommand::Navigate command);
    ScreenEffects handle(ScreenCommand::RevealPath command);
    ScreenEffects handle(ScreenCommand::GoBack command);
    ScreenEffects handle(ScreenCommand::GoForward command);
    ScreenEffects handle(ScreenCommand::GoUp command);
    ScreenEffects handle(ScreenCommand::Refresh command);
    ScreenEffects handle(ScreenCommand::ListingLoaded command);
    ScreenEffects handle(ScreenCommand::ListingFailed command);
    ScreenEffects handle(ScreenCommand::ChildrenLoaded command);
    ScreenEffects handle(ScreenCommand::SelectRow command);
    ScreenEffects handle(ScreenCommand::ActivateRow command);
    ScreenEffects handle(ScreenCommand::KeyPressed command);
    ScreenEffects handle(ScreenCommand::SortBy command);
    ScreenEffects handle(ScreenCommand::SetViewMode command);
    ScreenEffects handle(ScreenCommand::SetTileSize command);
    ScreenEffects handle(ScreenCommand::SetGrouping command);
    ScreenEffects handle(ScreenCommand::SetFilterText command);
    ScreenEffects handle(ScreenCommand::SetKindFilter command);
    ScreenEffects handle(ScreenCommand::ToggleHidden command);
    ScreenEffects handle(ScreenCommand::ToggleExpanded command);
    ScreenEffects handle(ScreenCommand::NewTab command);
    ScreenEffects handle(ScreenCommand::DuplicateTab command);
    ScreenEffects handle(ScreenCommand::CloseTab command);
    ScreenEffects handle(ScreenCommand::CloseOtherTabs command);
    ScreenEffects handle(ScreenCommand::CloseTabsToRight command);
    ScreenEffects handle(ScreenCommand::ActivateTab command);
    ScreenEffects handle(ScreenCommand::CycleTab command);
    ScreenEffects handle(ScreenCommand::SetLayout command);
    ScreenEffects handle(ScreenCommand::FocusNextPane command);
    ScreenEffects handle(ScreenCommand::FocusPane command);
    ScreenEffects handle(ScreenCommand::OpenSavedWorkspace command);
    ScreenEffects handle(ScreenCommand::ToggleSharedView command);
    ScreenEffects handle(ScreenCommand::ToggleColumn command);
    ScreenEffects handle(ScreenCommand::SetColumnWidth command);
    ScreenEffects handle(ScreenCommand::MoveColumn command);
    ScreenEffects handle(ScreenCommand::BeginRename command);
    ScreenEffects handle(ScreenCommand::SetRenameText command);
    ScreenEffects handle(ScreenCommand::CommitRename command);
    ScreenEffects handle(ScreenCommand::CancelRename command);
    ScreenEffects handle(ScreenCommand::Copy command);
    ScreenEffects handle(ScreenCommand::Cut command);
    ScreenEffects handle(ScreenCommand::SetClipboard command);
    ScreenEffects handle(ScreenCommand::Paste command);
    ScreenEffects handle(ScreenCommand::DeleteSelection command);
    ScreenEffects handle(ScreenCommand::Undo command);
    ScreenEffects handle(ScreenCommand::TransferItems command);
    ScreenEffects handle(ScreenCommand::OperationFinished command);
    ScreenEffects handle(ScreenCommand::FoldersChanged command);
};

// The selection moves of the keyboard; they act on the focused view.
void move_selection_up(Screen& screen, bool extend);
void move_selection_down(Screen& screen, bool extend);
void move_selection_page_up(Screen& screen, bool extend, std::uint64_t page);
void move_selection_page_down(Screen& screen, bool extend, std::uint64_t page);
void move_selection_home(Screen& screen, bool extend);
void move_selection_end(Screen& screen, bool extend);
void select_all_in_view(Screen& screen);

} // namespace vorna::core
