// The one place where the open sheet becomes pixels: the card of its kind in
// a frame over a dimmed window. Sheets drawn elsewhere in the program come
// with their own renderers; until those exist their sheets show their title
// and a button that closes them.
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "uikit/dialog_card.h"
#include "ui/sheets/sheet_cards.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui {

namespace {

constexpr core::TextId text_ok = 189;

} // namespace

kelv::AnyElement message_card(ExplorerView& view, const sheet::Message& message, ExplorerView::Cx& cx) {
    const uikit::Palette& palette = view.palette;
    auto body = kelv::div().id("message-detail").text_size(13).text_color(uikit::hsla(palette.text)).child(kelv::text(message.detail));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(uikit::primary_button(
        {.on_click = view_click(cx.weak_entity(), [](ExplorerView& v, ExplorerView::Cx& cx) { v.close_sheet(cx); }),
         .id = "dialog-confirm",
         .label = std::string(core::ui_text(view.language(), text_ok))},
        palette));
    return uikit::dialog_card({.title = message.title, .icon = "info", .badge_color = palette.danger, .width = 420},
                              kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

std::optional<kelv::AnyElement> ExplorerView::render_sheet_overlay(kelv::Window& window, Cx& cx) {
    if (!sheet) return std::nullopt;
    // A card may call back into the view while it is built; it reads a copy.
    const Sheet open = *sheet;
    std::optional<kelv::AnyElement> card;
    if (const auto* message = std::get_if<sheet::Message>(&open.value)) {
        card = message_card(*this, *message, cx);
    } else if (open.is<sheet::NewFolder>()) {
        card = new_folder_card(*this, window, cx);
    } else if (open.is<sheet::SaveWorkspace>()) {
        card = save_workspace_card(*this, window, cx);
    } else if (const auto* rename = std::get_if<sheet::Rename>(&open.value)) {
        card = rename_card(*this, *rename, window, cx);
    } else if (const auto* tags = std::get_if<sheet::Tags>(&open.value)) {
        card = tags_card(*this, *tags, window, cx);
    } else if (const auto* conflict = std::get_if<sheet::NameConflict>(&open.value)) {
        card = conflict_card(*this, *conflict, cx);
    } else if (const auto* purge = std::get_if<sheet::DeletePermanently>(&open.value)) {
        const std::vector<std::string> paths = purge->paths;
        card = render_delete_sheet(&paths, paths.size(), cx);
    } else if (open.is<sheet::EmptyTrash>()) {
        card = render_delete_sheet(nullptr, 0, cx);
    } else if (open.is<sheet::FileShelf>()) {
        card = render_file_shelf(cx);
    } else if (open.is<sheet::CustomizeFolder>()) {
        card = customize_folder_card(*this, cx);
    } else {
        card = title_card(*this, open, cx);
    }
    if (!card) return std::nullopt;
    return sheet_scrim(std::move(*card), palette);
}

} // namespace vorna::ui
