// One run of a user action: its id (core/actions/action_table.h) and, for a
// few actions, a small payload. What the command acts upon (the selection,
// the clicked tab, the sidebar folder) stays with the caller.
#pragma once

#include <array>
#include <cstdint>

#include "core/actions/action_table.h"
#include "core/entry/column_kind.h"
#include "core/explorer/pane_layout.h"
#include "core/view_state/view_state.h"

namespace vorna::core {

struct ContextCommand {
    // The action's id; its enumerators read as the command's too (ContextCommand::Open).
    using Code = ActionId;
    using enum ActionId;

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
    static constexpr ContextCommand sort_by(ListColumn column) {
        return with_bytes(SortBy, static_cast<std::uint8_t>(column));
    }
    static constexpr ContextCommand set_view_mode(ViewMode mode) {
        return with_bytes(SetViewMode, static_cast<std::uint8_t>(mode));
    }
    // The six new documents in the order of their kinds (NewDocumentKind):
    // Word, Excel, PowerPoint, text, Markdown, CSV.
    static constexpr std::array<ActionId, 6> new_documents = {NewWordDocument,     NewExcelDocument, NewPowerPointDocument,
                                                              NewTextDocument,     NewMarkdownDocument, NewCsvDocument};
    // kind: 0 to 5, as new_documents lists them.
    static constexpr ContextCommand new_document(std::uint8_t kind) { return ContextCommand(new_documents.at(kind)); }
    // access_class: 0 owner, 1 group, 2 others; level: 0 read and write, 1 read only, 2 no access.
    static constexpr ContextCommand set_permission(std::uint8_t access_class, std::uint8_t level) {
        return with_bytes(SetPermission, access_class, level);
    }
    static constexpr ContextCommand open_saved_workspace(std::uint64_t id) { return with_id(OpenSavedWorkspace, id); }
    static constexpr ContextCommand delete_saved_workspace(std::uint64_t id) {
        return with_id(DeleteSavedWorkspace, id);
    }

    // The payload of SetLayout, of ToggleColumn and SortBy, and of SetViewMode.
    constexpr PaneLayout layout() const { return PaneLayout(static_cast<PaneLayout::Kind>(first)); }
    constexpr ColumnKind column() const { return static_cast<ColumnKind>(first); }
    constexpr ViewMode view_mode() const { return static_cast<ViewMode>(first); }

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
