#include "ui/sheets/file_manager_sheet.h"

#include "ui/explorer/explorer_view.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/shell/file_manager_question.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"

namespace vorna::ui::sheet {

std::optional<kelv::AnyElement> Confirm::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const FileManagerQuestionText text = file_manager_question_text(view.language());
    const uikit::Palette& palette = view.palette;
    std::vector<kelv::AnyElement> footer;
    footer.push_back(uikit::secondary_button(
        {.on_click =
             view_click(cx.weak_entity(), [](ExplorerView& v, SheetCx& cx) { decline_default_file_manager(v, cx); }),
         .id = "file-manager-decline",
         .label = std::string(text.decline),
         .height = 28},
        palette));
    footer.push_back(uikit::primary_button({.on_click = confirm_sheet_click(cx),
                                            .id = "file-manager-accept",
                                            .label = std::string(text.accept),
                                            .height = 28},
                                           palette));
    return uikit::dialog_card(
        {.title = std::string(text.title), .message = std::string(text.message), .icon = "folder"}, kelv::AnyElement(),
        kelv::AnyElement(), {}, std::move(footer), palette);
}

void Confirm::confirm(ExplorerView& view, SheetCx& cx) const {
    accept_default_file_manager(view, cx);
}

void Confirm::on_close(ExplorerView&, SheetCx& cx) const {
    record_file_manager_question(cx.app());
}

} // namespace vorna::ui::sheet
