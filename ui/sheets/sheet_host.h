// The window's sheet host: what the open sheet's fields, its error line,
// the messages waiting behind it and the short notice keep, and the calls
// that open, confirm and close a sheet or show a message. The open sheet
// itself stays on the view, whose keys, layout and dispatch read it on
// every path. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kelv/app/app.h"
#include "kelv/element/text_input.h"
#include "ui/explorer/messages.h"
#include "ui/sheets/rename_preview.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

struct ExplorerView;

struct SheetHost {
    std::optional<std::string> sheet_error;
    bool rename_numbering = false;
    MessageQueue pending_messages;
    std::optional<std::string> notice;
    std::uint64_t notice_generation = 0;
    // The open sheet's text fields; the first is the sheets' shared dialog input.
    std::array<std::optional<kelv::TextInputHandle>, 3> sheet_inputs;
    std::shared_ptr<RenamePreviewCache> rename_preview = std::make_shared<RenamePreviewCache>();
    // Openings of the Compare and Sync and the Cleanup sheets: a tool's late
    // results carry the number of the opening they belong to.
    std::uint64_t tool_openings = 0;
    std::optional<std::string> customized_folder; // the folder the CustomizeFolder sheet edits
    bool folder_being_made = false;               // the New Folder sheet's folder is being made in the background
};

// ---- sheets (sheets_actions.cpp; each kind in ui/sheets)
// Opening makes and focuses the sheet's fields; closing hands focus back.
void open_sheet(ExplorerView& view, Sheet new_sheet, SheetCx& cx);
void close_sheet(ExplorerView& view, SheetCx& cx);
void confirm_sheet(ExplorerView& view, SheetCx& cx);
// Closes the sheet and any search, then shows the item selected in its folder.
void reveal_from_sheet(ExplorerView& view, const std::string& path, SheetCx& cx);
std::optional<kelv::AnyElement> render_sheet_overlay(ExplorerView& view, kelv::Window& window, SheetCx& cx);

// ---- messages (messages_actions.cpp)
void show_message(ExplorerView& view, std::string title, std::string detail, SheetCx& cx);
void present_message(ExplorerView& view, std::string title, std::string detail, SheetCx& cx);
void show_notice(ExplorerView& view, std::string text, SheetCx& cx);

} // namespace vorna::ui
