// The one place where the open sheet becomes pixels: the card of its kind in
// a frame over a dimmed window. Drawing changes nothing in the view.
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui {

std::optional<kelv::AnyElement> render_sheet_overlay(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
    if (!view.sheet) return std::nullopt;
    // A card's buttons call back into the view later; the record stays with this copy.
    const Sheet open = *view.sheet;
    std::optional<kelv::AnyElement> card = open.card(view, window, cx);
    if (!card) return std::nullopt;
    return sheet_scrim(std::move(*card), view.palette);
}

} // namespace vorna::ui
