#include "ui/explorer/drag_items.h"

#include <fmt/format.h>

#include "base/log.h"
#include "core/path/path.h"
#include "core/screen/screen.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

namespace {

constexpr std::string_view log_target = "vorna::ui::drag_items";

} // namespace

std::string DragOutOutcome::debug_text() const {
    switch (kind) {
    case Kind::Dropped: return fmt::format("Dropped {{ copied: {} }}", copied);
    case Kind::Cancelled: return "Cancelled";
    case Kind::Refused: return fmt::format("Refused({})", text);
    case Kind::NotStarted: return fmt::format("NotStarted({})", text);
    }
    return {};
}

std::string drag_preview_label(const DraggedItems& items, core::UiLanguage language) {
    if (items.paths().size() == 1) return core::name_display_form(core::path_file_name(items.paths().front()));
    return core::fill_text(language, core::text::dragged_item_count,
                                   {{"n", std::to_string(items.paths().size())}});
}

kelv::AnyElement render_drag_preview(const DraggedItems& items, const uikit::Palette& palette,
                                     core::UiLanguage language) {
    return kelv::div()
        .flex_row()
        .items_center()
        .h(24)
        .px(10)
        .rounded(12)
        .bg(uikit::hsla(palette.elevated))
        .text_color(uikit::hsla(palette.text))
        .text_size(12)
        .child(kelv::text(drag_preview_label(items, language)));
}

DraggedItems dragged_items(std::uint64_t tab, const core::Entry& entry) {
    return DraggedItems::listing_row(tab, entry.path);
}

void take_dragged_selection(const DraggedItems& items, const core::Screen& screen) {
    const std::optional<std::uint64_t> tab = items.waiting_tab();
    if (!tab) return;
    std::vector<std::string> selection;
    const auto found = screen.views.find(*tab);
    if (found != screen.views.end() && screen.view_is_current(*tab) && !items.paths().empty() &&
        found->second.view.is_selected(items.paths().front())) {
        selection = found->second.view.selected_paths();
    }
    items.settle(std::move(selection));
}

std::optional<std::string> drop_folder(const core::Location& location) {
    if (const auto* folder = std::get_if<core::Location::Folder>(&location.place)) return folder->path;
    return std::nullopt;
}

kelv::Div attach_pane_drop_target(kelv::Div pane, kelv::WeakEntity<ExplorerView> view,
                                  const core::Location& location, kelv::Hsla highlight) {
    std::optional<std::string> folder = drop_folder(location);
    if (!folder) return pane;
    // Files from other programs drop here too, but only rows light the pane:
    // the folder rows inside it show where outside files would go.
    return std::move(pane)
        .drag_over<DraggedItems>([highlight](kelv::Style& style) { style.background = highlight; })
        .on_drop<DraggedItems>([view, folder = *folder](const DraggedItems& items, kelv::Window& window, kelv::App& app) {
            view.update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                drop_paths(v, items.paths(), folder, false, window.modifiers().control, cx);
            });
            window.stop_propagation();
        })
        .on_drop_paths([view, folder = *folder](const std::vector<std::filesystem::path>& dropped, kelv::Window& window,
                                                kelv::App& app) {
            const std::vector<std::string> paths = dropped_path_texts(dropped);
            view.update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                drop_paths(v, paths, folder, true, window.modifiers().control, cx);
            });
            window.stop_propagation();
        });
}

std::expected<std::vector<std::string>, platform::DragPrepareError>
begin_external_drag(ExplorerView& view, const std::vector<std::string>& paths) {
    DragOut& drag = *view.drag_out;
    std::expected<std::vector<std::string>, platform::DragPrepareError> prepared =
        paths.empty() ? std::unexpected(platform::DragPrepareError{platform::DragPrepareError::Kind::NotLocalAbsolute, {}, {}})
                      : drag.drag_out_service.prepare_drag_items(paths);
    if (!prepared) {
        base::log(base::LogLevel::warn, log_target,
                  std::string(drag_out_refused_log) + prepared.error().display_text());
    }
    drag.drag_out_state = DragOutRecord{.prepared = prepared, .paths = paths, .end = std::nullopt, .attempt = ++drag.drag_out_generation};
    return prepared;
}

void drag_out_move(ExplorerView& view, const DraggedItems& items, const kelv::DragMoveEvent& event,
                   kelv::Window& window, Cx& cx) {
    // A drag's first move is its start: what a row carries is settled now.
    take_dragged_selection(items, view.screen);
    DragOut& drag = *view.drag_out;
    if (event.pressed_button != kelv::MouseButton::left) return;
    if (drag.drag_out_running || drag.drag_out_started) return;
    const kelv::Point at = event.position - event.bounds.origin;
    const kelv::Size size = event.bounds.size;
    if (at.x >= 0 && at.x < size.width && at.y >= 0 && at.y < size.height) return;
    drag.drag_out_started = true;
    const auto prepared = begin_external_drag(view, items.paths());
    if (!prepared) return;
    std::vector<std::filesystem::path> paths(prepared->begin(), prepared->end());
    if (window.start_drag_out(std::move(paths))) {
        // The window system has the pointer now; its end comes as DragOutEnded.
        drag.drag_out_running = true;
        return;
    }
    // Without a session the drag stays in the window and can still drop there.
    finish_drag_out(view, {.kind = DragOutOutcome::Kind::NotStarted, .text = std::string(platform::system_drag_refused_text)},
                    drag.drag_out_generation, cx);
}

void drag_out_ended(ExplorerView& view, const kelv::DragOutEnded& event, kelv::Window&, Cx& cx) {
    DragOut& drag = *view.drag_out;
    if (!std::exchange(drag.drag_out_running, false)) return;
    // The other program had the release: this window never saw the gesture end.
    drag.drag_out_started = false;
    finish_drag_out(view,
                    event.dropped ? DragOutOutcome{.kind = DragOutOutcome::Kind::Dropped, .copied = event.copied}
                                  : DragOutOutcome{.kind = DragOutOutcome::Kind::Cancelled},
                    drag.drag_out_generation, cx);
}

void finish_drag_out(ExplorerView& view, DragOutOutcome outcome, std::uint64_t attempt, Cx& cx) {
    base::log(base::LogLevel::info, log_target, std::string(drag_out_ended_log) + outcome.debug_text());
    if (view.drag_out->drag_out_state.attempt == attempt) view.drag_out->drag_out_state.end = std::move(outcome);
    cx.notify();
}

void end_drag_gesture(ExplorerView& view, const kelv::MouseUpEvent&, kelv::Window&, Cx&) {
    view.drag_out->drag_out_started = false;
}

void press_in_window(ExplorerView& view, Cx& cx) {
    DragOut& drag = *view.drag_out;
    drag.drag_out_started = false;
    // A press here means the pointer is back and the earlier session over,
    // even when the window system never told its end (the other program
    // died, or never answered): it counts as cancelled, and the next drag
    // out is free to start.
    if (std::exchange(drag.drag_out_running, false)) {
        finish_drag_out(view, {.kind = DragOutOutcome::Kind::Cancelled}, drag.drag_out_generation, cx);
    }
}

} // namespace vorna::ui
