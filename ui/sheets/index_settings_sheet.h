// The Content Index Settings sheet: the index's status and live switch, the
// first-time guide, and the cards of indexed folders, excluded folders and
// patterns. It keeps no state of its own: every draw reads the window's
// working copy of the settings and the process's index progress, and every
// control edits the settings through the window, which saves them.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct IndexSettings {
    static constexpr std::string_view name = "index-settings";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    // The pattern field; Enter in it adds the pattern and keeps the sheet open.
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
};

// The sheet's width for a window content width, and the panel's height
// limit for a content height.
float index_settings_width(float content_width);
float index_panel_height(float content_height);

} // namespace vorna::ui::sheet
