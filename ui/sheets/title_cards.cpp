// Sheets whose own view is not drawn yet still get a card: their title and a
// button that closes them, so the window never sits behind a modal sheet the
// user cannot see.
#include "core/path/path.h"
#include "core/text/name_display.h"
#include "core/text/ui_text.h"
#include "uikit/dialog_card.h"
#include "ui/sheets/sheet_cards.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui {

namespace {

struct TitleCard {
    core::TextId title;
    std::string_view icon;
    float width;
    bool cancels; // Cancel (the sheet would start something) rather than Close
    std::string_view close_id = "sheet-close";
};

std::optional<TitleCard> title_card_of(const Sheet& open) {
    if (open.is<sheet::ConnectToServer>()) return TitleCard{382, "network", 520, false};
    if (open.is<sheet::Compress>()) return TitleCard{283, "file", 420, true};
    if (open.is<sheet::Transfers>()) return TitleCard{159, "arrow-up-down", 440, false};
    if (open.is<sheet::QuickLook>()) return TitleCard{28, "eye", 420, false};
    if (open.is<sheet::FileShelf>()) return TitleCard{5, "inbox", 440, false};
    return std::nullopt;
}

} // namespace

std::optional<kelv::AnyElement> title_card(ExplorerView& view, const Sheet& open, ExplorerView::Cx& cx) {
    const std::optional<TitleCard> card = title_card_of(open);
    if (!card) return std::nullopt;
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    uikit::ClickHandler close = view_click(cx.weak_entity(), [](ExplorerView& v, ExplorerView::Cx& cx) { v.close_sheet(cx); });
    std::vector<kelv::AnyElement> buttons;
    if (card->cancels) {
        buttons.push_back(sheet_cancel_button(language, std::move(close), palette));
    } else {
        buttons.push_back(sheet_close_button(language, std::move(close), card->close_id, palette));
    }
    // Quick Look names the item it would show.
    std::optional<std::string> message;
    if (const auto* look = std::get_if<sheet::QuickLook>(&open.value); look != nullptr && !look->path.empty()) {
        message = core::name_display_form(core::path_file_name(look->path));
    }
    return uikit::dialog_card({.title = std::string(core::ui_text(language, card->title)),
                               .message = std::move(message),
                               .icon = std::string(card->icon),
                               .width = card->width},
                              kelv::div(), kelv::div(), {}, std::move(buttons), palette);
}

} // namespace vorna::ui
