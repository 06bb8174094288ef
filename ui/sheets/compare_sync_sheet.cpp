#include "ui/sheets/compare_sync_sheet.h"

#include <algorithm>

#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_sync_tasks.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "uikit/fields.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui {

namespace {

constexpr float sync_card_width = 720;
constexpr float sync_button_height = 28;
constexpr float sync_choice_height = 30;
constexpr float sync_field_height = 30;
constexpr float sync_row_height = 32;
constexpr float sync_rows_max_height = 260;
constexpr float sync_result_min_height = 120;

constexpr core::SyncDirection sync_directions[] = {core::SyncDirection::LeftToRight, core::SyncDirection::RightToLeft,
                                                   core::SyncDirection::BothWays};

std::string sync_text(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

std::string sync_counted(core::UiLanguage language, core::TextId id, std::uint64_t n) {
    return core::fill_text(language, id, {{"n", std::to_string(n)}});
}

core::TextId sync_direction_label(core::SyncDirection direction) {
    switch (direction) {
    case core::SyncDirection::LeftToRight: return core::text::left_to_right;
    case core::SyncDirection::RightToLeft: return core::text::right_to_left;
    case core::SyncDirection::BothWays: return core::text::both_ways;
    }
    return core::text::left_to_right;
}

kelv::Div sync_section_label(std::string text, const uikit::Palette& palette) {
    return kelv::div()
        .text_size(12)
        .font_weight(kelv::FontWeight::medium)
        .text_color(uikit::hsla(palette.text_secondary))
        .child(kelv::text(std::move(text)));
}

// Text that tests and assistive technology read by its id.
kelv::Div sync_note(std::string id, const std::string& text) {
    return kelv::div().id(std::move(id)).role("note").aria_label(text);
}

kelv::AnyElement sync_pill(std::string id, std::string text, uikit::Rgba color) {
    return sync_note(std::move(id), text).child(uikit::status_pill(std::move(text), color));
}

// A toggle-like button, drawn selected or not.
kelv::AnyElement sync_choice_button(std::string id, std::string label, bool selected, uikit::ClickHandler click,
                                    const uikit::Palette& palette) {
    auto box = kelv::div()
                   .id(std::move(id))
                   .flex()
                   .flex_none()
                   .items_center()
                   .h(sync_choice_height)
                   .px(12)
                   .rounded(8)
                   .border(1)
                   .text_size(12)
                   .border_color(uikit::hsla(selected ? palette.accent_border : palette.border))
                   .bg(uikit::hsla(selected ? palette.accent_soft : palette.elevated))
                   .text_color(uikit::hsla(selected ? palette.accent : palette.text))
                   .hover([hover = uikit::hsla(palette.hover), selected](kelv::Style& style) {
                       if (!selected) style.background = hover;
                   })
                   .child(kelv::text(label));
    if (selected) box = std::move(box).aria_state("checked");
    return uikit::clickable(std::move(box), std::move(label), true, std::move(click));
}

// The differences in comparison order.
std::vector<const core::SyncRow*> sync_differences_of(const core::CompareResult& comparison) {
    std::vector<const core::SyncRow*> rows;
    for (const core::SyncRow& row : comparison.rows) {
        if (row.kind != core::RowKind::Same) rows.push_back(&row);
    }
    return rows;
}

bool offers_conflict_copies(const core::SyncTool& tool) {
    if (tool.direction == core::SyncDirection::BothWays || !tool.comparison) return false;
    return std::ranges::any_of(tool.comparison->rows, [](const core::SyncRow& row) {
        return row.kind == core::RowKind::Differs && !row.has_links;
    });
}

kelv::AnyElement sync_result_box(const core::SyncTool& tool, const kelv::ScrollHandle& scroll,
                                 core::UiLanguage language, const uikit::Palette& palette) {
    auto box = kelv::div()
                   .id("sync-result")
                   .flex_col()
                   .min_h(sync_result_min_height)
                   .p(8)
                   .rounded(10)
                   .bg(uikit::hsla(palette.muted));
    const auto line = [&](core::TextId id) {
        const std::string text = sync_text(language, id);
        return std::move(box).child(sync_note("sync-result-note", text).p(4).text_size(13).child(kelv::text(text)));
    };
    if (!tool.comparison) return line(tool.busy ? core::text::comparing : core::text::press_compare_hint);
    const std::vector<const core::SyncRow*> differences = sync_differences_of(*tool.comparison);
    if (differences.empty()) return line(core::text::folders_have_same_contents);

    auto list =
        kelv::div().id("sync-rows").max_h(sync_rows_max_height).overflow_y_scroll().track_scroll(scroll).flex_col();
    const std::size_t shown = std::min(differences.size(), sync_rows_shown);
    for (std::size_t i = 0; i < shown; ++i) {
        list = std::move(list).child(sync_difference_row(*differences[i], tool.direction, language, palette));
    }
    box = std::move(box).child(uikit::scroll_frame(std::move(list), "sync-rows-scroll-bar", scroll).w_full());
    if (differences.size() > shown) {
        const std::string more = sync_counted(language, core::text::and_more, differences.size() - shown);
        box = std::move(box).child(sync_note("sync-rows-more", more)
                                       .px(8)
                                       .pt(4)
                                       .text_size(11)
                                       .text_color(uikit::hsla(palette.text_secondary))
                                       .child(kelv::text(more)));
    }
    return box;
}

} // namespace

SyncBadge sync_row_badge(const core::SyncRow& row, core::SyncDirection direction, const uikit::Palette& palette) {
    if (row.has_links) return {core::text::contains_links_not_copied, palette.text_faint};
    switch (row.kind) {
    case core::RowKind::LeftOnly:
        if (direction == core::SyncDirection::RightToLeft) return {core::text::left_only, palette.text_secondary};
        return {core::text::copy_to_right, palette.accent};
    case core::RowKind::RightOnly:
        if (direction == core::SyncDirection::LeftToRight) return {core::text::right_only, palette.text_secondary};
        return {core::text::copy_to_left, palette.accent};
    case core::RowKind::Differs:
    case core::RowKind::Same:
        break;
    }
    return {core::text::sync_conflict, palette.orange};
}

kelv::AnyElement sync_difference_row(const core::SyncRow& row, core::SyncDirection direction, core::UiLanguage language,
                                     const uikit::Palette& palette) {
    const SyncBadge badge = sync_row_badge(row, direction, palette);
    return kelv::div()
        .flex_row()
        .flex_none()
        .items_center()
        .h(sync_row_height)
        .px(8)
        .gap(10)
        .child(kelv::div().flex_1().min_w(0).overflow_hidden().truncate().text_size(13).child(
            kelv::text(core::name_display_form(row.path))))
        .child(kelv::div().flex_none().child(uikit::status_pill(sync_text(language, badge.text), badge.color)));
}

std::shared_ptr<core::SyncTool> open_sync_tool(const ExplorerView& view) {
    if (!view.sheet) return nullptr;
    const sheet::CompareSync* open = view.sheet->get_if<sheet::CompareSync>();
    return open != nullptr ? open->tool : nullptr;
}

void set_sync_direction(ExplorerView& view, core::SyncDirection direction, SheetCx& cx) {
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(view);
    if (!tool || tool->busy) return;
    tool->direction = direction;
    cx.notify();
}

void toggle_sync_conflict_copies(ExplorerView& view, SheetCx& cx) {
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(view);
    if (!tool || tool->busy) return;
    tool->add_conflicts_as_copies = !tool->add_conflicts_as_copies;
    cx.notify();
}

namespace sheet {

bool CompareSync::on_open(ExplorerView& view, SheetCx&) const {
    std::optional<std::string> folder = view.focused_folder();
    if (!folder) return false; // Recent, Shared, the Trash or a tag
    *tool = core::SyncTool{.left = std::move(*folder), .token = ++view.sheets->tool_openings};
    return true;
}

std::vector<SheetFieldSpec> CompareSync::fields(const ExplorerView& view) const {
    return {{.placeholder = sync_text(view.language(), core::text::right_folder_path)}};
}

void CompareSync::confirm(ExplorerView& view, SheetCx& cx) const {
    start_folder_compare(view, cx);
}

std::optional<kelv::AnyElement> CompareSync::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    if (tool->left.empty()) return std::nullopt; // never opened
    const core::SyncTool& state = *tool;
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0];
    const std::uint64_t planned = state.planned_count_for(input_text(input));
    const auto weak = cx.weak_entity();

    auto body = kelv::div().id("sync-sheet").flex_col().gap(12).px(20).pb(16);

    body = std::move(body).child(
        kelv::div()
            .flex_col()
            .gap(4)
            .child(sync_section_label(sync_text(language, core::text::left_folder_label), palette))
            .child(kelv::div()
                       .id("sync-left")
                       .text_size(13)
                       .overflow_hidden()
                       .truncate()
                       .child(kelv::text(core::name_display_form(state.left)))));

    auto right = kelv::div().flex_col().gap(4).child(
        sync_section_label(sync_text(language, core::text::right_folder_label), palette));
    if (input) {
        const bool focused = input->focus_handle().is_focused(window);
        right = std::move(right).child(uikit::text_field(
            *input, focused, sync_text(language, core::text::right_folder_path), palette, sync_field_height));
    }
    body = std::move(body).child(std::move(right));

    auto direction_line = kelv::div().flex_row().items_center().gap(8).child(
        sync_section_label(sync_text(language, core::text::sync_direction), palette));
    for (const core::SyncDirection direction : sync_directions) {
        direction_line = std::move(direction_line)
                             .child(sync_choice_button(
                                 "sync-mode-" + std::to_string(static_cast<int>(direction)),
                                 sync_text(language, sync_direction_label(direction)), state.direction == direction,
                                 view_click(weak, [direction](ExplorerView& v,
                                                              SheetCx& cx) { set_sync_direction(v, direction, cx); }),
                                 palette));
    }
    body = std::move(body).child(std::move(direction_line));

    if (state.comparison) {
        const std::size_t differences = sync_differences_of(*state.comparison).size();
        auto pills =
            kelv::div()
                .id("sync-summary")
                .flex_row()
                .items_center()
                .gap(6)
                .child(sync_pill("sync-differences", sync_counted(language, core::text::n_differences, differences),
                                 palette.text_secondary))
                .child(
                    sync_pill("sync-planned", sync_counted(language, core::text::n_to_copy, planned), palette.accent));
        if (const std::size_t excluded = state.comparison->excluded_work_folders.size(); excluded != 0) {
            pills = std::move(pills).child(
                sync_pill("sync-excluded", core::work_folders_excluded_text(language, excluded), palette.text_faint));
        }
        body = std::move(body).child(std::move(pills));
    }

    if (offers_conflict_copies(state)) {
        body = std::move(body).child(kelv::div().flex_row().child(sync_choice_button(
            "sync-copy-conflicts", sync_text(language, core::text::add_conflicts_as_copies),
            state.add_conflicts_as_copies,
            view_click(weak, [](ExplorerView& v, SheetCx& cx) { toggle_sync_conflict_copies(v, cx); }), palette)));
    }

    body = std::move(body).child(sync_result_box(state, rows_scroll, language, palette));

    if (state.message) {
        const std::string text = state.message->render(language);
        body = std::move(body).child(sync_note("sync-notice", text)
                                         .text_size(12)
                                         .text_color(uikit::hsla(palette.text_secondary))
                                         .child(kelv::text(text)));
    }

    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_close_button(language, close_sheet_click(cx), "dialog-cancel", palette));
    buttons.push_back(uikit::secondary_button(
        {.on_click = view_click(weak, [](ExplorerView& v, SheetCx& cx) { start_folder_compare(v, cx); }),
         .id = "sync-compare",
         .label = sync_text(language, state.comparison ? core::text::compare_again : core::text::compare),
         .height = sync_button_height,
         .enabled = !state.busy},
        palette));
    buttons.push_back(uikit::primary_button(
        {.on_click = view_click(weak, [](ExplorerView& v, SheetCx& cx) { start_folder_sync(v, cx); }),
         .id = "sync-apply",
         .label = sync_counted(language, core::text::sync_n, planned),
         .height = sync_button_height,
         .enabled = planned != 0 && !state.busy},
        palette));

    return uikit::dialog_card({.title = sync_text(language, core::text::compare_and_sync_folders),
                               .message = sync_text(language, core::text::sync_sheet_message),
                               .icon = "inbox",
                               .width = sync_card_width},
                              kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

} // namespace sheet

} // namespace vorna::ui
