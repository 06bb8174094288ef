// What choosing an entry of an explorer context menu does: a one-byte code
// and, for a few codes, a small payload. What the command acts upon (the
// selection, the clicked tab, the sidebar folder) stays with the caller.
#pragma once

#include <cstdint>

#include "core/entry/column_kind.h"
#include "core/explorer/pane_layout.h"

namespace vorna::core {

struct ContextCommand {
    // The values are fixed; 19, 20 and 39 are not offered by any menu.
    enum Code : std::uint8_t {
        Open = 0,
        OpenInNewTab = 1,
        AddToShelf = 2,
        PasteIntoFolder = 3, // paste into the folder item that was clicked
        AddToFavorites = 4,
        RemoveFromFavorites = 5,
        MoveToTrash = 6,
        AddTags = 7,
        FindSimilarFiles = 8,
        SuggestTags = 9,
        GetInfo = 10,
        Rename = 11,
        Compress = 12,
        ExtractHere = 13,
        ExtractToFolder = 14,
        BrowseArchive = 15,
        Duplicate = 16,
        MakeAlias = 17,
        QuickLook = 18,
        Hide = 19,   // no menu offers these three; scripted steps run them
        Unhide = 20,
        CustomizeFolder = 21,
        ShowFileShelf = 22,
        SetPermission = 23, // first: access class, second: access level
        CutFiles = 24,
        CopyFiles = 25,
        Share = 26,
        CopyPath = 27,
        OpenInTerminal = 28,
        NewFolder = 29,
        NewDocument = 30, // first: the document kind, 0 to 5
        NewFromTemplate = 31,
        PasteItems = 32, // paste into the shown folder
        Reload = 33,
        ShowInFolder = 34,
        SetLayout = 35, // first: the PaneLayout
        SaveWorkspace = 36,
        OpenSavedWorkspace = 37,   // workspace_id
        DeleteSavedWorkspace = 38, // workspace_id
        NewWindow = 39,
        CloseTab = 40,
        CloseOtherTabs = 41,
        CloseTabsToRight = 42,
        ConnectToServer = 43,
        ToggleColumn = 44, // first: the ListColumn
        RestoreFromTrash = 45,  // items chosen in the Trash go back to where they were
        DeleteFromTrash = 46,   // items chosen in the Trash are deleted for good, after the confirmation
    };

    Code code = Open;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::uint64_t workspace_id = 0;

    constexpr ContextCommand() = default;
    constexpr ContextCommand(Code command) : code(command) {} // NOLINT: a plain code is a command

    static constexpr ContextCommand set_layout(PaneLayout layout) { return with_bytes(SetLayout, layout.kind); }
    static constexpr ContextCommand toggle_column(ColumnKind column) {
        return with_bytes(ToggleColumn, static_cast<std::uint8_t>(column));
    }
    static constexpr ContextCommand new_document(std::uint8_t kind) { return with_bytes(NewDocument, kind); }
    // access_class: 0 owner, 1 group, 2 others; level: 0 read and write, 1 read only, 2 no access.
    static constexpr ContextCommand set_permission(std::uint8_t access_class, std::uint8_t level) {
        return with_bytes(SetPermission, access_class, level);
    }
    static constexpr ContextCommand open_saved_workspace(std::uint64_t id) { return with_id(OpenSavedWorkspace, id); }
    static constexpr ContextCommand delete_saved_workspace(std::uint64_t id) {
        return with_id(DeleteSavedWorkspace, id);
    }

    // The payload of SetLayout and ToggleColumn.
    constexpr PaneLayout layout() const { return PaneLayout(static_cast<PaneLayout::Kind>(first)); }
    constexpr ColumnKind column() const { return static_cast<ColumnKind>(first); }

    friend bool operator==(const ContextCommand&, const ContextCommand&) = default;

  private:
    static constexpr ContextCommand with_bytes(Code code, std::uint8_t first, std::uint8_t second = 0) {
        ContextCommand command(code);
        command.first = first;
        command.second = second;
        return command;
    }
    static constexpr ContextCommand with_id(Code code, std::uint64_t id) {
        ContextCommand command(code);
        command.workspace_id = id;
        return command;
    }
};

} // namespace vorna::core
