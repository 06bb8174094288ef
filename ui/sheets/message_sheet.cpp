#include "ui/sheets/message_sheet.h"

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"

namespace vorna::ui::sheet {

std::optional<kelv::AnyElement> Message::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const uikit::Palette& palette = view.palette;
    const std::string detail = core::with_os_errors_in_language(view.language(), this->detail);
    auto body = kelv::div()
                    .id("message-detail")
                    .role("note")
                    .aria_label(detail)
                    .text_size(13)
                    .text_color(uikit::hsla(palette.text))
                    .child(kelv::text(detail));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(uikit::primary_button(
        {.on_click = view_click(cx.weak_entity(), [](ExplorerView& v, SheetCx& cx) { close_sheet(v, cx); }),
         .id = "dialog-confirm",
         .label = std::string(core::ui_text(view.language(), core::text::ok))},
        palette));
    return uikit::dialog_card({.title = title,
                               .icon = "info",
                               .badge_color = palette.danger,
                               .width = 420,
                               .body_scroll = detail_scroll},
                              kelv::div(),
                              std::move(body), {}, std::move(buttons), palette);
}

void Message::confirm(ExplorerView& view, SheetCx& cx) const {
    close_sheet(view, cx);
}

} // namespace vorna::ui::sheet
