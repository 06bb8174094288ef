// What a window's screen state accepts: user commands (navigation,
// selection, keys, tabs, panes, view settings, clipboard) and the results of
// the background work its effects started. Each alternative's index in
// `ScreenCommand::value` is the command's number.
//
// Keys reach the reducer by one road only. The explorer view's key handler
// first offers a keystroke to the user's shortcuts (shortcuts.json); only what
// no shortcut claims becomes a `KeyPressed` here, which does the in-listing
// keys: arrows, Home/End, Page Up/Down, Enter, Escape, Backspace, Delete, F2,
// F5, type-ahead characters and the Control+letter keys below, and, while an
// inline rename is open, only Enter and Escape. A key the view routes to a
// shortcut action must not also be sent as `KeyPressed`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/variant_alternative.h"
#include "core/entry/entry.h"
#include "core/entry/listing_sort.h"
#include "core/explorer/location.h"
#include "core/explorer/pane_layout.h"
#include "core/listing/listing_view.h"
#include "core/view_state/view_state.h"
#include "core/workspace/workspace.h"

namespace vorna::core {

struct BuiltListing;

// The keys of `KeyPressed` that are not characters.
enum class NamedKey : std::uint8_t {
    up = 0,
    down = 1,
    left = 2,
    right = 3,
    home = 4,
    end = 5,
    pageup = 6,
    pagedown = 7,
    enter = 8,
    escape = 9,
    backspace = 10,
    delete_ = 11,
    f2 = 12,
    f5 = 13,
};

// The named key of a platform key name ("up", "pagedown", "f5", ...),
// matched exactly; none for every other name.
std::optional<NamedKey> named_key_from_name(std::string_view name);

// A typed character (a Unicode scalar value) or a named key.
using ScreenKey = std::variant<char32_t, NamedKey>;

struct ScreenCommand {
    struct Navigate {
        Location location;
    };
    struct RevealPath {
        std::string path; // an item to show selected in its folder
    };
    struct GoBack {};
    struct GoForward {};
    struct GoUp {};
    struct Refresh {};
    struct ListingLoaded {
        std::vector<Entry> entries;
        TagsByPathKey tags;
        std::uint64_t tab_id = 0;
        std::uint64_t token = 0;
        // The rows made ahead off the window thread; `entries` is then empty
        // and the entries are in its view (listing_landing.h).
        std::shared_ptr<BuiltListing> built;
        // The entries' titles keyed as the folder was read, for their first sort.
        std::shared_ptr<const NaturalKeys> title_keys;
        // The folder is a trash folder or lies in one: its items are the
        // trash's own. Found off the window thread, since it may read the
        // mount table, and carried with the rows it is true of.
        bool trash_storage = false;
    };
    struct ListingFailed {
        std::string message;
        std::uint64_t tab_id = 0;
        std::uint64_t token = 0;
    };
    struct ChildrenLoaded {
        std::string folder;
        std::vector<Entry> entries;
        std::uint64_t tab_id = 0;
    };
    struct SelectRow {
        std::uint64_t index = 0; // entry-row position
        bool extend = false;
        bool toggle = false;
    };
    struct ActivateRow {
        std::uint64_t index = 0;
    };
    struct KeyPressed {
        double time = 0; // Unix seconds of the press
        ScreenKey key;
        bool shift = false;
        bool control = false;
        bool alt = false;
        // Entries Page Down and Page Up move by: the rows the listing shows
        // (in a grid, its rows of tiles); 10 where no listing is drawn.
        std::uint64_t page = 10;
    };
    struct SortBy {
        ListColumn key = ListColumn::name;
    };
    struct SetViewMode {
        ViewMode mode = ViewMode::details;
    };
    struct SetTileSize {
        double size = default_tile_size;
        bool persist = false;
    };
    struct SetGrouping {
        ViewGrouping grouping = ViewGrouping::None;
    };
    struct SetFilterText {
        std::string text;
    };
    struct SetKindFilter {
        KindSet kinds = 0;
    };
    struct ToggleHidden {};
    struct ToggleExpanded {
        std::string path;
    };
    struct NewTab {};
    struct DuplicateTab {};
    struct CloseTab {
        std::uint64_t pane = 0;
        std::uint64_t tab = 0;
    };
    struct CloseOtherTabs {
        std::uint64_t pane = 0;
        std::uint64_t tab = 0;
    };
    struct CloseTabsToRight {
        std::uint64_t pane = 0;
        std::uint64_t tab = 0;
    };
    struct ActivateTab {
        std::uint64_t pane = 0;
        std::uint64_t tab = 0;
    };
    struct CycleTab {
        std::int64_t delta = 0;
    };
    struct SetLayout {
        PaneLayout layout;
    };
    struct FocusNextPane {};
    struct FocusPane {
        std::uint64_t pane = 0;
    };
    struct OpenSavedWorkspace {
        SavedWorkspace saved;
    };
    struct ToggleSharedView {};
    struct ToggleColumn {
        ListColumn column = ListColumn::name;
    };
    struct SetColumnWidth {
        double width = 0;
        ListColumn column = ListColumn::name;
    };
    struct MoveColumn {
        std::uint64_t to = 0;
        ListColumn column = ListColumn::name;
    };
    struct BeginRename {};
    struct SetRenameText {
        std::string text;
    };
    struct CommitRename {};
    struct CancelRename {};
    struct Copy {};
    struct Cut {};
    struct SetClipboard {
        std::vector<std::string> paths;
        bool cut = false;
    };
    struct Paste {
        std::uint8_t conflict = 0; // passed on to the file operation
    };
    struct DeleteSelection {};
    struct Undo {};
    struct TransferItems {
        std::vector<std::string> items;
        std::string destination;
        bool copy = false;
        std::uint8_t conflict = 0;
    };
    struct OperationFinished {
        std::vector<std::string> select;  // paths to select after the reload
        std::vector<std::string> folders; // folders whose contents changed
        std::vector<std::string> removed; // paths that no longer exist
    };
    // A file operation of another window changed these folders: every tab
    // showing one of them lists it again, as a reload does.
    struct FoldersChanged {
        std::vector<std::string> folders;
    };

    // A new command is also named in screen_command.cpp, where its constructor
    // is compiled (a missing line fails the link).
    using Value = std::variant<Navigate, RevealPath, GoBack, GoForward, GoUp, Refresh, ListingLoaded, ListingFailed, ChildrenLoaded,
                 SelectRow, ActivateRow, KeyPressed, SortBy, SetViewMode, SetTileSize, SetGrouping, SetFilterText,
                 SetKindFilter, ToggleHidden, ToggleExpanded, NewTab, DuplicateTab, CloseTab, CloseOtherTabs,
                 CloseTabsToRight, ActivateTab, CycleTab, SetLayout, FocusNextPane, FocusPane, OpenSavedWorkspace,
                 ToggleSharedView, ToggleColumn, SetColumnWidth, MoveColumn, BeginRename, SetRenameText, CommitRename,
                 CancelRename, Copy, Cut, SetClipboard, Paste, DeleteSelection, Undo, TransferItems, OperationFinished,
                 FoldersChanged>;

    // Built from any one command. Copying, moving or destroying the variant
    // copies, moves or destroys every alternative's type (entries, workspaces,
    // locations): those members are compiled once, in screen_command.cpp,
    // not again in every file that sends a command.
    template <typename Command>
        requires base::is_variant_alternative<Command, Value>
    ScreenCommand(Command command); // NOLINT(google-explicit-constructor): commands are sent as `{Type{...}}`
    ScreenCommand(const ScreenCommand&);
    ScreenCommand(ScreenCommand&&) noexcept;
    ScreenCommand& operator=(const ScreenCommand&);
    ScreenCommand& operator=(ScreenCommand&&) noexcept;
    ~ScreenCommand();

    Value value;
};

} // namespace vorna::core
