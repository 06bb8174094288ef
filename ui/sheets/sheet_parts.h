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
#include "uikit/palette.h"

namespace vorna::ui {

// Calls the view's member with the window context of the click.
template <class View, class F>
uikit::ClickHandler view_click(kelv::WeakEntity<View> weak, F f) {
    return uikit::click_handler([weak, f](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
        weak.update(app, [&](View& view, kelv::Context<View>& cx) { f(view, cx); });
    });
}

kelv::AnyElement sheet_cancel_button(core::UiLanguage language, uikit::ClickHandler close, const uikit::Palette& palette);
// "Close", for a sheet that would start nothing; `id` names it for tests.
kelv::AnyElement sheet_close_button(core::UiLanguage language, uikit::ClickHandler close, std::string id,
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
// The dimmed layer over the whole window with the card in its frame at the
// centre; pointer input stops there. `id` names the layer for tests.
kelv::AnyElement sheet_scrim(kelv::AnyElement card, const uikit::Palette& palette, std::string_view id = "dialog-scrim");

} // namespace vorna::ui
