#include "ui/sheets/delete_sheet.h"

#include "core/path/path.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/trash_actions.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"

namespace vorna::ui::sheet {

namespace {

kelv::AnyElement card_with(ExplorerView& view, core::TextId title, std::string message, SheetCx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(language, id)); };
    // Read by its id, as assistive technology reads it.
    auto body = kelv::div()
                    .id("delete-message")
                    .role("note")
                    .aria_label(message)
                    .px(20)
                    .pb(16)
                    .text_size(13)
                    .text_color(uikit::hsla(palette.text))
                    .child(kelv::text(std::move(message)));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_cancel_button(language, close_sheet_click(cx), palette));
    buttons.push_back(sheet_confirm_button(label(title), true, confirm_sheet_click(cx), palette));
    return uikit::dialog_card({.title = label(title), .icon = "trash-2", .badge_color = palette.danger, .width = 420},
                              kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

// The held paths for Delete Permanently; none for Empty Trash.
kelv::AnyElement delete_card(ExplorerView& view, const std::vector<std::string>* paths, bool outside_trash,
                             SheetCx& cx) {
    const core::UiLanguage language = view.language();
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(language, id)); };
    const core::TextId title = paths != nullptr ? core::text::delete_permanently : core::text::empty_trash;
    std::string message;
    if (paths == nullptr) {
        message = label(core::text::empty_trash_permanently);
    } else if (paths->size() == 1) {
        message = core::fill_placeholders(label(core::text::delete_one_permanently),
                                          {{"name", core::name_display_form(core::path_file_name(paths->front()))}});
    } else {
        message = core::fill_text(language, core::text::delete_selected_permanently,
                                   {{"n", std::to_string(paths->size())}});
    }
    if (outside_trash) {
        // One item is spoken of as one ("This item cannot…").
        const bool one = paths != nullptr && paths->size() == 1;
        message = label(one ? core::text::item_has_no_trash_on_volume : core::text::no_trash_on_volume) + "\n" + message;
    }
    return card_with(view, title, std::move(message), cx);
}

} // namespace

std::optional<kelv::AnyElement> DeletePermanently::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    return delete_card(view, &paths, !in_place.empty(), cx);
}

void DeletePermanently::confirm(ExplorerView& view, SheetCx& cx) const {
    std::vector<std::string> items = paths;
    std::vector<core::NoTrashItem> refused = in_place;
    close_sheet(view, cx);
    if (!refused.empty()) delete_in_place_task(view, std::move(refused), cx);
    else delete_permanently_task(view, std::move(items), cx);
}

std::optional<kelv::AnyElement> MoveWithoutTrash::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(view.language(), id)); };
    // One item is spoken of as one ("This item cannot…").
    const bool one = without_trash == 1;
    std::string message = label(one ? core::text::item_has_no_trash_on_volume : core::text::no_trash_on_volume) + " " +
                          label(one ? core::text::move_deletes_original : core::text::move_deletes_originals);
    return card_with(view, core::text::move_delete_permanently, std::move(message), cx);
}

void MoveWithoutTrash::confirm(ExplorerView& view, SheetCx& cx) const {
    core::FileOperation agreed = operation;
    agreed.delete_originals_without_trash = true;
    // Taken out first, so that closing keeps the held cut entry for the move.
    view.sheet.reset();
    close_sheet(view, cx);
    run_file_operation(view, std::move(agreed), cx);
}

void MoveWithoutTrash::on_close(ExplorerView& view, SheetCx&) const {
    view.hub->with_ledger([&](CutPasteLedger& ledger) { ledger.remove_view_entries(view.view_id); });
}

std::optional<kelv::AnyElement> EmptyTrash::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    return delete_card(view, nullptr, false, cx);
}

void EmptyTrash::confirm(ExplorerView& view, SheetCx& cx) const {
    close_sheet(view, cx);
    empty_trash_task(view, cx);
}

} // namespace vorna::ui::sheet
