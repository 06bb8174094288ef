// Pieces several sheet cards share: the Cancel and confirm buttons, the
// message lines under a field, the name fields, a labelled field, the
// numbering check mark, and the scrim with the card's frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/batch_rename/rename_outcome.h"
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
// One line of 12 px text under a sheet's fields, a note for assistive technology.
kelv::Div dialog_message_line(std::string text, uikit::Rgba color);
// The open sheet's error, in the danger colour.
kelv::Div sheet_error_line(std::string text, const uikit::Palette& palette);
// What is wrong with a typed name; nothing for a usable one.
std::optional<kelv::Div> name_problem_message(core::UiLanguage language, core::RenameStatus status, uikit::Rgba color);
// The new name's extension differs from the old one's.
kelv::Div extension_change_notice(core::UiLanguage language, uikit::Rgba color);
// The mark inside Batch Rename's numbering switch while it is on.
kelv::AnyElement numbering_check(uikit::Rgba color);

// The field in the input frame; nothing when the slot is empty.
std::optional<kelv::AnyElement> sheet_field(const std::optional<kelv::TextInputHandle>& input, bool focused,
                                            std::string placeholder, const uikit::Palette& palette,
                                            float height = 30);
// The name sheets' fields on the shared name input (the first slot), each
// with its placeholder and height; nothing while the slot is empty.
std::optional<kelv::AnyElement> folder_name_field(const ExplorerView& view, kelv::Window& window);
std::optional<kelv::AnyElement> workspace_name_field(const ExplorerView& view, kelv::Window& window);
std::optional<kelv::AnyElement> new_name_field(const ExplorerView& view, kelv::Window& window);
// A label over the field, for the batch rename's fields.
kelv::AnyElement labeled_sheet_field(std::string label, const std::optional<kelv::TextInputHandle>& input, bool focused,
                                     const uikit::Palette& palette);
// A card asking for one name: the field (on the first slot), the sheet's
// error line, Cancel, and the confirm button, on while the first slot holds
// more than white space.
kelv::AnyElement one_field_card(ExplorerView& view, uikit::DialogCardParams params,
                                std::optional<kelv::AnyElement> field, std::string confirm_label, SheetCx& cx);
// The space a sheet leaves above and below it in a window it would not fit.
inline constexpr float sheet_window_margin = 16;
// The dimmed layer over the whole window with the card in its frame at the
// centre, no taller than the window less its margins; pointer input stops
// there. `id` names the layer for tests.
kelv::AnyElement sheet_scrim(kelv::AnyElement card, const uikit::Palette& palette, std::string_view id = "dialog-scrim");

} // namespace vorna::ui
