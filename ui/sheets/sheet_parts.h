// Pieces several sheet cards share: the Cancel and confirm buttons, the
// error line, a labelled field, and the scrim with the card's frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "kelv/element/element.h"
#include "kelv/element/text_input.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"
#include "uikit/palette.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

// Calls the view's member with the window context of the click.
template <class View, class F>
uikit::ClickHandler view_click(kelv::WeakEntity<View> weak, F f) {
    return uikit::click_handler([weak, f](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
        weak.update(app, [&](View& view, kelv::Context<View>& cx) { f(view, cx); });
    });
}

// Clicks that close or confirm the view's open sheet.
uikit::ClickHandler close_sheet_click(SheetCx& cx);
uikit::ClickHandler confirm_sheet_click(SheetCx& cx);

kelv::AnyElement sheet_cancel_button(core::UiLanguage language, uikit::ClickHandler close, const uikit::Palette& palette);
// The footer's Close button of sheets that start nothing; `id` names it for tests.
kelv::AnyElement sheet_close_button(core::UiLanguage language, uikit::ClickHandler close, std::string_view id,
                                    const uikit::Palette& palette);
kelv::AnyElement sheet_confirm_button(std::string label, bool enabled, uikit::ClickHandler confirm,
                                      const uikit::Palette& palette);
kelv::AnyElement sheet_error_line(std::string text, const uikit::Palette& palette);
// The field in the input frame; nothing when the slot is empty.
std::optional<kelv::AnyElement> sheet_field(const std::optional<kelv::TextInputHandle>& input, bool focused,
                                            std::string placeholder, const uikit::Palette& palette);
// A label over the field, for the batch rename's fields.
kelv::AnyElement labeled_sheet_field(std::string label, const std::optional<kelv::TextInputHandle>& input, bool focused,
                                     const uikit::Palette& palette);
// A card asking for one name: the field in the first slot, the sheet's
// error line, Cancel, and the confirm button, on while the field holds more
// than white space.
kelv::AnyElement one_field_card(ExplorerView& view, uikit::DialogCardParams params, std::string field_label,
                                std::string confirm_label, kelv::Window& window, SheetCx& cx);
// The dimmed layer over the whole window with the card in its frame at the
// centre; pointer input stops there. `id` names the layer for tests.
kelv::AnyElement sheet_scrim(kelv::AnyElement card, const uikit::Palette& palette, std::string_view id = "dialog-scrim");

} // namespace vorna::ui
