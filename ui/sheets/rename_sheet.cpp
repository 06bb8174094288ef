#include "ui/sheets/rename_sheet.h"

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/batch_rename/batch_rename.h"
#include "core/entry/file_kind.h"
#include "core/path/path.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "platform/core_os/item_status.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui {

namespace {

using Cx = SheetCx;

std::string status_text(core::RenameStatus status, core::UiLanguage language) {
    return core::RenameOutcome::invalid({status}).render(language);
}

using base::ascii_lower;

RenameInputs batch_inputs(const ExplorerView& view, const sheet::Rename& rename) {
    return {rename.paths, input_text(view.sheets->sheet_inputs[0]), input_text(view.sheets->sheet_inputs[1]),
            input_text(view.sheets->sheet_inputs[2]), view.sheets->rename_numbering};
}

std::vector<kelv::AnyElement> footer(ExplorerView& view, bool ready, Cx& cx) {
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_cancel_button(view.language(), close_sheet_click(cx), view.palette));
    buttons.push_back(sheet_confirm_button(std::string(core::ui_text(view.language(), core::text::rename)), ready,
                                           confirm_sheet_click(cx), view.palette));
    return buttons;
}

kelv::AnyElement single_rename_card(ExplorerView& view, const std::string& path, kelv::Window& window, Cx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const SingleRenameCheck check =
        check_single_rename(*view.services.fs, path, input_text(view.sheets->sheet_inputs[0]));
    auto body = kelv::div().flex_col().gap(12).px(20).pb(16);
    if (auto field = new_name_field(view, window)) body = std::move(body).child(std::move(*field));
    if (auto problem = name_problem_message(language, check.status, palette.danger)) {
        body = std::move(body).child(std::move(*problem).id("rename-issue"));
    }
    if (check.extension_warning) {
        body = std::move(body).child(extension_change_notice(language, palette.orange).id("rename-extension-warning"));
    }
    if (view.sheets->sheet_error) body = std::move(body).child(sheet_error_line(*view.sheets->sheet_error, palette));
    return uikit::dialog_card({.title = std::string(core::ui_text(language, core::text::rename)),
                               .message = core::name_display_form(core::path_file_name(path)),
                               .icon = "pencil",
                               .width = 440},
                              kelv::div(), std::move(body), {}, footer(view, check.ready(), cx), palette);
}

kelv::AnyElement numbering_switch(ExplorerView& view, Cx& cx) {
    const uikit::Palette& palette = view.palette;
    const bool on = view.sheets->rename_numbering;
    auto box = kelv::div().size(16).flex_none().flex().items_center().justify_center().rounded(4).border(1);
    if (on) {
        box = std::move(box).border_color(uikit::hsla(palette.accent)).bg(uikit::hsla(palette.accent)).child(
            numbering_check(palette.on_primary));
    } else {
        box = std::move(box).border_color(uikit::hsla(palette.border)).bg(uikit::hsla(palette.field));
    }
    auto row = kelv::div()
                   .h(30)
                   .flex_row()
                   .items_center()
                   .gap(8)
                   .child(std::move(box))
                   .child(kelv::div().text_size(12).child(kelv::text(std::string(core::ui_text(
                       view.language(), on ? core::text::numbering_in_order : core::text::numbering_off)))));
    // A box that is ticked or not: a check box for assistive programs, not a plain button.
    auto choice = uikit::clickable(std::move(row).id("rename-number"),
                                   std::string(core::ui_text(view.language(), core::text::add_numbering)), true,
                                   view_click(cx.weak_entity(), [](ExplorerView& v, Cx& cx) {
                                       v.sheets->rename_numbering = !v.sheets->rename_numbering;
                                       cx.notify();
                                   }))
                      .role("checkbox");
    if (on) choice = std::move(choice).aria_state("checked");
    return choice;
}

kelv::AnyElement preview_row(const core::RenamePreviewRow& row, std::size_t index, core::UiLanguage language,
                             const uikit::Palette& palette) {
    const bool usable = row.status == core::RenameStatus::Usable;
    const uikit::Rgba new_color = !usable ? palette.danger : row.changed ? palette.text : palette.text_secondary;
    auto names = kelv::div()
                     .flex_row()
                     .items_center()
                     .gap(8)
                     .child(kelv::div().flex_1().min_w(0).overflow_hidden().truncate().text_color(uikit::hsla(palette.text_secondary)).child(
                         kelv::text(core::name_display_form(core::path_file_name(row.path)))))
                     .child(uikit::icon("arrow-right", 10, row.changed ? palette.accent : palette.text_faint))
                     .child(kelv::div().flex_1().min_w(0).overflow_hidden().truncate().text_color(uikit::hsla(new_color)).child(
                         kelv::text(core::name_display_form(row.new_name.value_or("")))));
    auto element = kelv::div().id(kelv::ElementId("rename-row", index)).flex_none().flex_col().px(10).py(4).text_size(12).child(std::move(names));
    if (index % 2 == 1) element = std::move(element).bg(uikit::hsla(palette.muted));
    if (!usable) {
        element = std::move(element).child(kelv::div().text_size(11).text_color(uikit::hsla(palette.danger)).child(
            kelv::text(status_text(row.status, language))));
    }
    return element;
}

kelv::AnyElement batch_rename_card(ExplorerView& view, const sheet::Rename& rename, kelv::Window& window, Cx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const std::vector<core::RenamePreviewRow>& rows =
        view.sheets->rename_preview->rows_for(*view.services.fs, batch_inputs(view, rename));
    std::size_t changed = 0;
    for (const core::RenamePreviewRow& row : rows) changed += row.changed ? 1 : 0;
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(language, id)); };
    const auto focused = [&](std::size_t slot) {
        return view.sheets->sheet_inputs[slot] && view.sheets->sheet_inputs[slot]->focus_handle().is_focused(window);
    };

    auto list = kelv::div()
                    .id("rename-preview")
                    .h(196)
                    .flex_col()
                    .overflow_y_scroll()
                    .track_scroll(rename.preview_scroll)
                    .rounded(8)
                    .border(1)
                    .border_color(uikit::hsla(palette.separator))
                    .bg(uikit::hsla(palette.elevated));
    for (std::size_t i = 0; i < rows.size(); ++i) list = std::move(list).child(preview_row(rows[i], i, language, palette));

    auto body =
        kelv::div()
            .flex_col()
            .gap(12)
            .px(20)
            .pb(16)
            .child(kelv::div()
                       .flex_row()
                       .gap(10)
                       .child(labeled_sheet_field(label(core::text::text_to_find), view.sheets->sheet_inputs[0],
                                                  focused(0), palette))
                       .child(labeled_sheet_field(label(core::text::replacement_text), view.sheets->sheet_inputs[1],
                                                  focused(1), palette)))
            .child(kelv::div()
                       .flex_row()
                       .gap(10)
                       .child(labeled_sheet_field(label(core::text::name_prefix), view.sheets->sheet_inputs[2],
                                                  focused(2), palette))
                       .child(kelv::div()
                                  .flex_1()
                                  .flex_col()
                                  .gap(6)
                                  .child(kelv::div()
                                             .text_size(12)
                                             .text_color(uikit::hsla(palette.text_secondary))
                                             .child(kelv::text(label(core::text::add_numbering))))
                                  .child(numbering_switch(view, cx))))
            .child(kelv::div()
                       .flex_row()
                       .justify_between()
                       .text_size(11)
                       .child(kelv::div()
                                  .text_color(uikit::hsla(palette.text_faint))
                                  .child(kelv::text(label(core::text::preview))))
                       .child(kelv::div()
                                  .id("rename-changed")
                                  .child(kelv::text(core::fill_text(language, core::text::changed_count,
                                                                    {{"n", std::to_string(changed)}})))))
            .child(uikit::scroll_frame(std::move(list), "rename-preview-scroll-bar", rename.preview_scroll).w_full());
    if (view.sheets->sheet_error) body = std::move(body).child(sheet_error_line(*view.sheets->sheet_error, palette));
    return uikit::dialog_card({.title = label(core::text::batch_rename),
                               .message = core::fill_text(language, core::text::rename_item_count,
                                                          {{"n", std::to_string(rename.paths.size())}}),
                               .icon = "pencil",
                               .width = 560},
                              kelv::div(), std::move(body), {}, footer(view, batch_rename_ready(rows), cx), palette);
}

} // namespace

namespace {

// A link to a folder counts as a folder, as the name it shows does.
bool following_folder(const std::string& path) {
    const std::optional<platform::ItemStatus> status = platform::followed_item_status(path);
    return status && status->kind == core::FsItemKind::Folder;
}

} // namespace

SingleRenameCheck check_single_rename(const core::LocalFileSystem& fs, const std::string& path, const std::string& typed) {
    SingleRenameCheck check;
    const std::string old_name(core::path_file_name(path));
    check.changed = typed != old_name;
    const std::vector<core::RenameStatus> statuses = core::plan_batch_rename(fs, {path}, {typed});
    for (core::RenameStatus status : statuses) {
        if (status != core::RenameStatus::Usable) {
            check.status = status;
            break;
        }
    }
    // A file that has an extension warns when the new name's differs, and a
    // name without one (".txt" has none: a leading dot starts a hidden name)
    // differs from every extension. Giving a bare name one does not warn.
    const std::string_view old_extension = core::name_extension(old_name);
    const std::string_view new_extension = core::name_extension(typed);
    check.extension_warning = check.status == core::RenameStatus::Usable && !old_extension.empty() &&
                              !following_folder(path) && ascii_lower(old_extension) != ascii_lower(new_extension);
    return check;
}

namespace sheet {

std::optional<kelv::AnyElement> Rename::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    if (paths.size() == 1) return single_rename_card(view, paths.front(), window, cx);
    return batch_rename_card(view, *this, window, cx);
}

std::vector<SheetFieldSpec> Rename::fields(const ExplorerView& view) const {
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(view.language(), id)); };
    if (paths.size() == 1) return {{base::utf8_lossy(core::path_file_name(paths.front())), label(core::text::new_name)}};
    return {{"", label(core::text::text_to_find)},
            {"", label(core::text::replacement_text)},
            {"", label(core::text::name_prefix)}};
}

std::size_t Rename::first_selection_end(const std::string& text) const {
    if (paths.size() != 1) return text.size();
    return rename_selection_end(text, folder);
}

void Rename::confirm(ExplorerView& view, SheetCx& cx) const {
    const core::LocalFileSystem& fs = *view.services.fs;
    std::vector<std::string> names;
    if (paths.size() == 1) {
        const std::string typed = input_text(view.sheets->sheet_inputs[0]);
        if (!check_single_rename(fs, paths.front(), typed).ready()) return;
        names.push_back(typed);
    } else {
        // Worked out afresh: the folder may have changed since the last frame.
        const std::vector<core::RenamePreviewRow> rows = batch_rename_preview(fs, batch_inputs(view, *this));
        if (!batch_rename_ready(rows)) return;
        for (const core::RenamePreviewRow& row : rows) names.push_back(row.new_name.value_or(""));
    }
    std::vector<std::string> items = paths;
    close_sheet(view, cx);
    run_file_operation(view,
                       {.kind = core::OperationKind::BatchRename, .items = std::move(items), .names = std::move(names)},
                       cx);
}

} // namespace sheet

} // namespace vorna::ui
