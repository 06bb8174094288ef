#include "ui/sheets/stand_in_sheets.h"

#include "core/path/path.h"
#include "core/text/name_display.h"
#include "core/text/ui_text.h"
#include "uikit/dialog_card.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui::sheet {

namespace {

struct TitleCard {
    core::TextId title;
    std::string_view icon;
    float width;
    bool cancels;                        // Cancel (the sheet would start something) rather than Close
    std::optional<std::string> message = std::nullopt; // a line under the title
};

kelv::AnyElement title_card(ExplorerView& view, TitleCard card, SheetCx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    std::vector<kelv::AnyElement> buttons;
    if (card.cancels) {
        buttons.push_back(sheet_cancel_button(language, close_sheet_click(cx), palette));
    } else {
        buttons.push_back(sheet_close_button(language, close_sheet_click(cx), "sheet-close", palette));
    }
    return uikit::dialog_card({.title = std::string(core::ui_text(language, card.title)),
                               .message = std::move(card.message),
                               .icon = std::string(card.icon),
                               .width = card.width},
                              kelv::div(), kelv::div(), {}, std::move(buttons), palette);
}

} // namespace

std::optional<kelv::AnyElement> ConnectToServer::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    return title_card(view, {382, "network", 520, false}, cx);
}

std::optional<kelv::AnyElement> Transfers::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    return title_card(view, {159, "arrow-up-down", 440, false}, cx);
}

void Transfers::confirm(ExplorerView& view, SheetCx& cx) const { view.close_sheet(cx); }

// Quick Look names the item it would show.
std::optional<kelv::AnyElement> QuickLook::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    std::optional<std::string> shown;
    if (!path.empty()) shown = core::name_display_form(core::path_file_name(path));
    return title_card(view, {28, "eye", 420, false, std::move(shown)}, cx);
}

void SimilarFiles::confirm(ExplorerView& view, SheetCx& cx) const { view.close_sheet(cx); }

} // namespace vorna::ui::sheet
