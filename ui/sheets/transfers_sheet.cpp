#include "ui/sheets/transfers_sheet.h"

#include <algorithm>

#include "core/path/path.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/fields.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui::sheet {

namespace {

using core::RowState;

bool is_active(RowState state) {
    return state == RowState::Queued || state == RowState::Running || state == RowState::Waiting;
}

// A running row whose copy has halted at the queue's pause is paused, as
// the sheet's status says.
bool halted(const core::TransferRow& row, const core::RowsSnapshot& snapshot) {
    return row.state == RowState::Running && snapshot.paused && !snapshot.moving;
}

core::TextId state_label(RowState state) {
    switch (state) {
    case RowState::Queued:
        return core::text::transfer_waiting;
    case RowState::Running:
        return core::text::transfer_running;
    case RowState::Waiting:
        return core::text::transfer_needs_review;
    case RowState::Done:
        return core::text::transfer_done;
    case RowState::Skipped:
        return core::text::transfer_skipped;
    case RowState::Cancelled:
        return core::text::transfer_cancelled;
    case RowState::Failed:
        return core::text::transfer_failed;
    }
    return core::text::transfer_waiting;
}

uikit::Rgba state_color(RowState state, const uikit::Palette& palette) {
    switch (state) {
    case RowState::Running:
        return palette.accent;
    case RowState::Waiting:
        return palette.orange;
    case RowState::Failed:
        return palette.danger;
    default:
        return palette.text_secondary;
    }
}

struct QueueStatus {
    core::TextId text;
    uikit::Rgba color;
};

QueueStatus queue_status(const core::RowsSnapshot& snapshot, const uikit::Palette& palette) {
    // A row still copying on its way to the next point where it can halt is not paused yet.
    if (snapshot.paused && !snapshot.moving) return {core::text::queue_paused, palette.orange};
    const auto has = [&](auto test) {
        return std::ranges::any_of(snapshot.rows, [&](const auto& row) { return test(row.state); });
    };
    if (has([](RowState state) { return state == RowState::Waiting; }))
        return {core::text::needs_review, palette.orange};
    if (has(is_active)) return {core::text::queue_in_progress, palette.accent};
    return {core::text::queue_idle, palette.text_secondary};
}

using HubAction = void (*)(SharedHub&, kelv::App&, std::uint64_t);

kelv::AnyElement row_button(const ExplorerView& view, SheetCx& cx, std::string id, core::TextId label,
                            std::uint64_t row_id, HubAction action) {
    return uikit::secondary_button({.on_click = view_click(cx.weak_entity(),
                                                           [row_id, action](ExplorerView& v, ExplorerView::Cx& cx) {
                                                               action(*v.hub, cx.app(), row_id);
                                                           }),
                                    .id = std::move(id),
                                    .label = std::string(core::ui_text(view.language(), label)),
                                    .height = 24},
                                   view.palette);
}

kelv::AnyElement transfer_row(const ExplorerView& view, const core::TransferRow& row, bool paused, SheetCx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const std::string id = std::to_string(row.id);
    const std::string state(core::ui_text(language, paused ? core::text::queue_paused : state_label(row.state)));
    const std::string title = core::fill_placeholders(
        core::ui_text(language, row.move ? core::text::move_named_item : core::text::copy_named_item),
        {{"name", core::path_file_name(row.source)}});
    auto element =
        kelv::div()
            .id("transfer-row-" + id)
            .role("listitem")
            .aria_label(title)
            .aria_value(state)
            .flex_none()
            .flex_col()
            .gap(4)
            .p(8)
            .rounded(6)
            .bg(uikit::hsla(palette.control))
            .child(kelv::div()
                       .flex_row()
                       .items_center()
                       .gap(8)
                       .child(kelv::div()
                                  .flex_1()
                                  .min_w(0)
                                  .truncate()
                                  .text_size(13)
                                  .font_weight(kelv::FontWeight::medium)
                                  .text_color(uikit::hsla(palette.text))
                                  .child(kelv::text(title)))
                       .child(uikit::status_pill(state, paused ? palette.orange : state_color(row.state, palette))))
            .child(kelv::div()
                       .text_size(11)
                       .text_color(uikit::hsla(palette.text_secondary))
                       .child(kelv::text(core::transfer_row_detail(row, language))));
    std::vector<kelv::AnyElement> buttons;
    if (row.state == RowState::Waiting) {
        buttons.push_back(row_button(view, cx, "transfer-keep-" + id, core::text::keep_both, row.id,
                                     [](SharedHub& hub, kelv::App& app, std::uint64_t id) {
                                         (void)hub.resolve_conflict(app, id, core::ConflictAnswer::KeepBoth);
                                     }));
        buttons.push_back(row_button(view, cx, "transfer-skip-" + id, core::text::skip_transfer, row.id,
                                     [](SharedHub& hub, kelv::App& app, std::uint64_t id) {
                                         (void)hub.resolve_conflict(app, id, core::ConflictAnswer::Skip);
                                     }));
        // The text of a conflict answered meanwhile is dropped: the row shows what became of it.
        buttons.push_back(row_button(view, cx, "transfer-stop-" + id, core::text::cancel, row.id,
                                     [](SharedHub& hub, kelv::App& app, std::uint64_t id) {
                                         (void)hub.resolve_conflict(app, id, core::ConflictAnswer::Cancel);
                                     }));
    } else if (row.state == RowState::Queued) {
        buttons.push_back(
            row_button(view, cx, "transfer-front-" + id, core::text::move_to_front, row.id,
                       [](SharedHub& hub, kelv::App& app, std::uint64_t id) { hub.move_to_front(app, id); }));
        buttons.push_back(
            row_button(view, cx, "transfer-cancel-" + id, core::text::cancel, row.id,
                       [](SharedHub& hub, kelv::App& app, std::uint64_t id) { hub.cancel_queued(app, id); }));
    } else if (row.state == RowState::Running) {
        buttons.push_back(
            row_button(view, cx, "transfer-cancel-" + id, core::text::cancel, row.id,
                       [](SharedHub& hub, kelv::App& app, std::uint64_t id) { hub.cancel_running(app, id); }));
    }
    if (!buttons.empty())
        element = std::move(element).child(kelv::div().flex_row().gap(6).children_from(std::move(buttons)));
    return element;
}

} // namespace

std::optional<kelv::AnyElement> Transfers::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const core::RowsSnapshot snapshot = view.hub->transfers->snapshot();
    const auto text = [language](core::TextId id) { return std::string(core::ui_text(language, id)); };

    kelv::AnyElement body;
    if (snapshot.rows.empty()) {
        body = kelv::div()
                   .w_full()
                   .min_h(64)
                   .flex()
                   .items_center()
                   .justify_center()
                   .text_size(12)
                   .text_color(uikit::hsla(palette.text_secondary))
                   .child(kelv::text(text(core::text::no_waiting_transfers)));
    } else {
        std::vector<kelv::AnyElement> rows;
        const std::size_t shown = std::min(snapshot.rows.size(), shown_transfer_rows);
        rows.reserve(shown);
        for (std::size_t i = 0; i < shown; ++i)
            rows.push_back(transfer_row(view, snapshot.rows[i], halted(snapshot.rows[i], snapshot), cx));
        body = uikit::scroll_frame(kelv::div()
                                       .id("transfer-list")
                                       .w_full()
                                       .max_h(320)
                                       .overflow_y_scroll()
                                       .track_scroll(list_scroll)
                                       .flex_col()
                                       .gap(6)
                                       .children_from(std::move(rows)),
                                   "transfer-scroll-bar", list_scroll)
                   .w_full();
    }

    const QueueStatus status = queue_status(snapshot, palette);
    const bool paused = snapshot.paused;
    std::vector<kelv::AnyElement> footer;
    footer.push_back(uikit::secondary_button(
        {.on_click =
             view_click(cx.weak_entity(),
                        [paused](ExplorerView& v, ExplorerView::Cx& cx) { v.hub->set_paused(cx.app(), !paused); }),
         .id = "transfer-pause",
         .label = text(paused ? core::text::resume_queue : core::text::pause_queue),
         .height = 28},
        palette));
    footer.push_back(uikit::primary_button(
        {.on_click = close_sheet_click(cx), .id = "dialog-confirm", .label = text(core::text::close), .height = 28},
        palette));
    return uikit::dialog_card({.title = text(core::text::transfer_queue), .icon = "inbox", .width = 520},
                              kelv::div()
                                  .id("transfer-status")
                                  .role("status")
                                  .aria_label(text(status.text))
                                  .child(uikit::status_pill(text(status.text), status.color)),
                              std::move(body), {}, std::move(footer), palette);
}

void Transfers::confirm(ExplorerView& view, SheetCx& cx) const {
    close_sheet(view, cx);
}

} // namespace vorna::ui::sheet
