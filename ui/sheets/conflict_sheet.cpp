#include "ui/sheets/conflict_sheet.h"

#include "core/path/path.h"
#include "core/text/date_format.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "uikit/fields.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui {

namespace {

using Cx = SheetCx;

kelv::AnyElement conflict_item_card(std::string title, const std::optional<platform::ItemStatus>& status,
                                    const ExplorerView& view) {
    const uikit::Palette& palette = view.palette;
    std::string kind;
    std::string date;
    if (status) {
        kind = status->kind == core::FsItemKind::Folder
                   ? std::string(core::ui_text(view.language(), core::text::folder))
                   : core::format_byte_size(view.language(), status->size);
        if (status->modified_seconds >= 0) {
            date = core::format_date_compact(view.language(), status->modified_seconds, view.current_year,
                                             view.utc_offset_seconds);
        }
    }
    return kelv::div()
        .flex_1()
        .min_w(0)
        .flex_col()
        .gap(3)
        .p(12)
        .rounded(10)
        .bg(uikit::hsla(palette.muted))
        .child(kelv::div().text_size(11).text_color(uikit::hsla(palette.text_secondary)).child(kelv::text(std::move(title))))
        .child(kelv::div().text_size(13).font_weight(kelv::FontWeight::medium).child(kelv::text(std::move(kind))))
        .child(kelv::div().text_size(11).text_color(uikit::hsla(palette.text_secondary)).child(kelv::text(std::move(date))));
}

kelv::AnyElement conflict_names_list(const std::vector<std::string>& paths, const kelv::ScrollHandle& scroll) {
    auto list = kelv::div().id("conflict-names").max_h(84).overflow_y_scroll().track_scroll(scroll).flex_col().gap(3).text_size(12);
    for (const std::string& path : paths) {
        list = std::move(list).child(kelv::div().flex_none().overflow_hidden().truncate().child(
            kelv::text(core::name_display_form(core::path_file_name(path)))));
    }
    return uikit::scroll_frame(std::move(list), "conflict-names-scroll-bar", scroll).w_full();
}

kelv::AnyElement conflict_choice_button(std::string id, std::string_view icon, std::string title, std::string description,
                                        bool emphasised, uikit::ClickHandler on_click, const uikit::Palette& palette) {
    const uikit::Rgba fill = emphasised ? palette.accent_soft : palette.elevated;
    const uikit::Rgba border = emphasised ? palette.accent_border : palette.border;
    const uikit::Rgba icon_color = emphasised ? palette.accent : palette.text_secondary;
    auto button = kelv::div()
                      .id(id)
                      .flex_1()
                      .min_w(0)
                      .min_h(74)
                      .p(12)
                      .flex_col()
                      .gap(5)
                      .rounded(10)
                      .border(1)
                      .border_color(uikit::hsla(border))
                      .bg(uikit::hsla(fill))
                      .hover([hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; })
                      .child(kelv::div()
                                 .flex_row()
                                 .items_center()
                                 .gap(7)
                                 .child(uikit::icon(icon, 13, icon_color))
                                 .child(kelv::div().text_size(13).font_weight(kelv::FontWeight::semibold).child(kelv::text(title))))
                      .child(kelv::div()
                                 .id(id + ":detail")
                                 .role("note")
                                 .aria_label(description)
                                 .text_size(11)
                                 .child(kelv::text(description)));
    return uikit::clickable(std::move(button), std::move(title), true, std::move(on_click));
}

} // namespace

namespace sheet {

std::optional<kelv::AnyElement> NameConflict::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const NameConflict& conflict = *this;
    const bool copy = operation.kind == core::OperationKind::Copy;
    if ((!copy && operation.kind != core::OperationKind::Move) || conflict.names.empty()) return std::nullopt;
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(language, id)); };
    const std::string target = core::name_display_form(core::path_file_name(operation.destination));
    const std::string& first = conflict.names.front();
    const std::string first_name = core::name_display_form(core::path_file_name(first));

    const std::string question =
        conflict.names.size() == 1
            ? core::fill_placeholders(label(core::text::one_name_taken), {{"target", target}, {"name", first_name}})
            : core::fill_placeholders(label(core::text::many_names_taken),
                                      {{"target", target}, {"n", std::to_string(conflict.names.size())}});
    auto body = kelv::div()
                    .flex_col()
                    .gap(14)
                    .px(20)
                    .pb(16)
                    .child(kelv::div()
                               .id("conflict-question")
                               .role("note")
                               .aria_label(question)
                               .text_size(13)
                               .child(kelv::text(question)))
                    .child(kelv::div()
                               .flex_row()
                               .gap(10)
                               .child(conflict_item_card(label(core::text::existing_item), existing, view))
                               .child(conflict_item_card(
                                   label(copy ? core::text::item_to_copy : core::text::item_to_move), incoming, view)));
    if (conflict.names.size() > 1) body = std::move(body).child(conflict_names_list(conflict.names, names_scroll));
    const auto answer = [&](core::ConflictChoice choice) {
        return view_click(cx.weak_entity(), [choice](ExplorerView& v, Cx& cx) { answer_name_conflict(v, choice, cx); });
    };
    body = std::move(body).child(
        kelv::div()
            .flex_row()
            .gap(10)
            .child(conflict_choice_button(
                "conflict-skip", "arrow-right", label(core::text::skip_overlapping_items),
                label(copy ? core::text::skip_overlapping_detail_copy : core::text::skip_overlapping_detail), false,
                answer(core::ConflictChoice::Skip), palette))
            .child(conflict_choice_button("conflict-keep", "plus", label(core::text::keep_both),
                                          label(core::text::keep_both_detail), true,
                                          answer(core::ConflictChoice::KeepBoth), palette)));

    std::vector<kelv::AnyElement> leading;
    leading.push_back(kelv::div()
                          .text_size(11)
                          .text_color(uikit::hsla(palette.text_secondary))
                          .child(kelv::text(label(core::text::originals_unchanged))));
    std::vector<kelv::AnyElement> trailing;
    trailing.push_back(sheet_cancel_button(language, close_sheet_click(cx), palette));
    // One item is named in the singular.
    const bool one = operation.items.size() == 1;
    const core::TextId heading = copy ? (one ? core::text::copying_one_item : core::text::copying_items)
                                      : (one ? core::text::moving_one_item : core::text::moving_items);
    const std::string title =
        core::fill_placeholders(label(heading), {{"n", std::to_string(operation.items.size())}, {"target", target}});
    // The card is named by its title for assistive technology.
    return kelv::div()
        .id("conflict-card")
        .role("group")
        .aria_label(title)
        .child(uikit::dialog_card({.title = title, .icon = copy ? "copy" : "arrow-down-to-line", .width = 540},
                                  uikit::status_pill(label(core::text::needs_review), palette.orange), std::move(body),
                                  std::move(leading), std::move(trailing), palette));
}

void NameConflict::confirm(ExplorerView& view, SheetCx& cx) const {
    answer_name_conflict(view, core::ConflictChoice::KeepBoth, cx);
}

void NameConflict::on_close(ExplorerView& view, SheetCx&) const {
    view.hub->with_ledger([&](CutPasteLedger& ledger) { ledger.remove_view_entries(view.view_id); });
}

} // namespace sheet

void answer_name_conflict(ExplorerView& view, core::ConflictChoice choice, SheetCx& cx) {
    const sheet::NameConflict* conflict = view.sheet ? view.sheet->get_if<sheet::NameConflict>() : nullptr;
    if (conflict == nullptr) return;
    core::FileOperation operation = conflict->operation;
    std::optional<std::uint64_t> held = conflict->cut_entry;
    // Taken out first, so that closing keeps the held cut entry: the
    // operation the answer starts takes it (only Cancel drops it), by its
    // number, never another paste's.
    view.sheet.reset();
    close_sheet(view, cx);
    if (operation.kind == core::OperationKind::Copy || operation.kind == core::OperationKind::Move) operation.conflict = choice;
    if (held && !view.hub->with_ledger([&](CutPasteLedger& ledger) { return ledger.hold_entry(*held); })) held.reset();
    run_file_operation(view, std::move(operation), cx, held);
}

} // namespace vorna::ui
