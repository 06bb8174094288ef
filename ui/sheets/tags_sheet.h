// The Tags sheet: the tags all or some of the edited items carry, a field to
// type a new one, the used names to pick from, and the items whose tags
// could not be saved. Every control acts on the sheet's own list of items;
// the model behind it is the view's tag editor (ui/explorer/tag_actions.cpp).
#pragma once

#include <string>
#include <vector>

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct Tags {
    std::vector<std::string> paths;

    static constexpr std::string_view name = "tags";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    // The typed tag is added; the editor stays open.
    void confirm(ExplorerView& view, SheetCx& cx) const;
    // Tags may have changed: the listing reloads, keeping its selection.
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
