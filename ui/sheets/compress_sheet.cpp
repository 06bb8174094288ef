#include "ui/sheets/compress_sheet.h"

#include "core/archive/archive_model.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"

namespace vorna::ui::sheet {

bool acceptable_archive_name(std::string_view name) {
    return !core::trim_white_space(name).empty() && name.find_first_of("/\\") == std::string_view::npos;
}

std::string compress_sheet_message(core::UiLanguage language, std::size_t items, const std::string& destination) {
    std::string place(core::path_file_name(destination));
    if (place.empty()) place = destination;
    const std::string count = std::to_string(items);
    return core::fill_text(language, core::text::compress_items_location,
                                   {{"n", count}, {"place", place}});
}

std::vector<SheetFieldSpec> Compress::fields(const ExplorerView& view) const {
    return {{.initial = core::default_archive_name(items, view.language()),
             .placeholder = std::string(core::ui_text(view.language(), core::text::archive_name))}};
}

std::optional<kelv::AnyElement> Compress::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0];
    const std::string typed = input_text(input);
    std::string message = compress_sheet_message(language, items.size(), destination);
    const std::string label(core::ui_text(language, core::text::archive_name));

    auto body = kelv::div().flex_col().gap(6).px(20).pb(16).child(
        kelv::div().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(kelv::text(label)));
    if (auto field = sheet_field(input, input && input->focus_handle().is_focused(window), label, palette)) {
        body = std::move(body).child(std::move(*field));
    }
    const std::string trimmed(core::trim_white_space(typed));
    body =
        std::move(body).child(kelv::div()
                                  .id("compress-hint")
                                  .text_size(11)
                                  .text_color(uikit::hsla(palette.text_secondary))
                                  .child(kelv::text(core::fill_placeholders(
                                      core::ui_text(language, core::text::compress_name_hint), {{"name", trimmed}}))));

    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_cancel_button(language, close_sheet_click(cx), palette));
    buttons.push_back(sheet_confirm_button(std::string(core::ui_text(language, core::text::compress)),
                                           acceptable_archive_name(typed), confirm_sheet_click(cx), palette));
    return uikit::dialog_card({.title = std::string(core::ui_text(language, core::text::compress)),
                               .message = std::move(message),
                               .icon = "inbox",
                               .width = 440},
                              kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

void Compress::confirm(ExplorerView& view, SheetCx& cx) const {
    // Read before closing: closing empties the field. A typed name is used as typed.
    const std::string typed = input_text(view.sheets->sheet_inputs[0]);
    if (items.empty() || !acceptable_archive_name(typed)) return;
    const Compress record = *this; // closing lets the view's copy go
    close_sheet(view, cx);
    start_archive_job(
        view, {core::ArchiveTask::Compress{.items = record.items, .destination = record.destination, .name = typed}},
        {}, cx);
}

} // namespace vorna::ui::sheet
