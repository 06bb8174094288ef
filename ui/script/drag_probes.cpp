#include "ui/script/drag_probes.h"

#include <cmath>

#include <fmt/format.h>

#include "core/text/debug_form.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/explorer/drag_items.h"
#include "ui/listing/listing_requests.h"
#include "ui/script/op_executor.h"
#include "ui/script/script_access.h"

namespace vorna::ui {

namespace {

// The list element each row mode draws its rows in.
constexpr std::string_view details_rows_id = "rows";
constexpr std::string_view list_rows_id = "simple";
constexpr float grab_inset = 48;
constexpr ScriptDuration row_retry_period{100};
constexpr std::chrono::seconds row_retry_limit{4}; // whole seconds counted before the last try

bool shows_rows(core::ViewMode mode) {
    return mode == core::ViewMode::details || mode == core::ViewMode::list;
}

std::string bounds_debug_text(kelv::Bounds bounds) {
    std::string out;
    std::string origin = point_debug_text(bounds.origin);
    std::string size;
    core::DebugRecord(size, "Size").field("width", bounds.size.width).field("height", bounds.size.height);
    out = fmt::format("Bounds {{ origin: {}, size: {} }}", origin, size);
    return out;
}

} // namespace

std::string pointer_text::not_listed(std::string_view name) {
    return fmt::format("목록에 {}이(가) 없습니다", name);
}

std::string point_debug_text(kelv::Point point) {
    std::string out;
    core::DebugRecord(out, "Point").field("x", point.x).field("y", point.y);
    return out;
}

std::expected<void, std::string> dispatch_script_input(kelv::AsyncApp& app, kelv::WindowId window,
                                                       const kelv::InputEvent& event) {
    return update_script_window(app, window,
                                [&](kelv::Window& target, kelv::App&) { (void)target.dispatch_event(event); });
}

std::expected<bool, std::string> script_drag_active(kelv::AsyncApp& app, kelv::WindowId window) {
    return update_script_window(app, window, [](kelv::Window& target, kelv::App&) { return target.has_active_drag(); });
}

std::optional<kelv::WindowId> script_view_window(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view) {
    std::optional<kelv::Entity<ExplorerView>> entity = view.upgrade();
    if (!entity) return std::nullopt;
    return entity->read(app.app()).window_id;
}

std::expected<kelv::Point, std::string> script_row_bounds(const ExplorerView& view, const kelv::Window& window,
                                                          kelv::App& app, std::string_view name) {
    const AccessQuestion* question = app.try_global<AccessQuestion>();
    if (question != nullptr && question->pending && question->pending()) {
        return std::unexpected(std::string(pointer_text::access_question));
    }
    const core::PaneSnapshot pane = view.focused_pane();
    if (!shows_rows(pane.settings.mode)) return std::unexpected(std::string(pointer_text::rows_only));
    std::optional<std::size_t> index;
    for (std::size_t row = 0; row < pane.rows.size(); ++row) {
        const auto* entry = std::get_if<core::Entry>(&pane.rows[row].row);
        if (entry != nullptr && entry->name() == name) {
            index = row;
            break;
        }
    }
    if (!index) return std::unexpected(pointer_text::not_listed(name));

    const kelv::ScrollHandle& scroll = focused_pane_listing(view).listing_scroll.scroll();
    const std::optional<kelv::Bounds> list =
        window.element_bounds(pane.settings.mode == core::ViewMode::details ? details_rows_id : list_rows_id);
    const float row_height = scroll.content_size().height / static_cast<float>(pane.rows.size());
    if (!list || !std::isfinite(row_height) || row_height <= 0 || !std::isfinite(list->size.width) ||
        list->size.width <= 0) {
        return std::unexpected(std::string(pointer_text::not_drawn));
    }
    // The rows are drawn scrolled up by the list's offset.
    const float y = (static_cast<float>(*index) + 0.5f) * row_height - scroll.offset().y + list->origin.y;
    if (y <= list->top() || y >= list->bottom()) {
        std::string height;
        core::append_debug(height, row_height);
        return std::unexpected(fmt::format("{} 행이 보이지 않습니다(목록 {}, 줄 높이 {}, 줄 {})", name,
                                           bounds_debug_text(*list), height, *index));
    }
    return kelv::Point{list->origin.x + grab_inset, y};
}

kelv::Task<std::expected<kelv::Point, std::string>>
script_row_point(kelv::AsyncApp app, kelv::WeakEntity<ExplorerView> view, std::string name) {
    ScriptDuration counted{0};
    for (;;) {
        ScriptAccess<std::expected<kelv::Point, std::string>> found =
            update_script_view_in_window(app, view, [&](ExplorerView& v, kelv::Window& window, ExplorerView::Cx& cx) {
                return script_row_bounds(v, window, cx.app(), name);
            });
        if (!found) co_return std::unexpected(std::move(found.error()));
        if (*found) co_return **found;
        if (std::chrono::duration_cast<std::chrono::seconds>(counted) > row_retry_limit) {
            co_return std::unexpected(std::move(found->error()));
        }
        co_await app.timer(row_retry_period);
        counted += row_retry_period;
    }
}

void show_rows_for_pointer(ExplorerView& view, ExplorerView::Cx& cx) {
    if (shows_rows(view.focused_pane(false).settings.mode)) return;
    view.dispatch({core::ScreenCommand::SetViewMode{core::ViewMode::details}}, cx);
}

std::expected<std::vector<std::string>, std::string>
select_named_rows(ExplorerView& view, const std::vector<std::string>& names, ExplorerView::Cx& cx) {
    std::vector<std::string> paths;
    for (std::size_t at = 0; at < names.size(); ++at) {
        // A fresh look each time: the last name's selection shows in it.
        const auto tab = view.screen.views.find(view.screen.focused_tab_id());
        std::optional<std::uint64_t> position;
        std::string path;
        if (tab != view.screen.views.end()) {
            const core::View& listing = tab->second.view;
            for (std::size_t row = 0; row < listing.entry_row_count(); ++row) {
                const core::Entry* entry = listing.entry_row(row).entry();
                if (entry != nullptr && entry->name() == names[at]) {
                    position = row;
                    path = entry->path;
                    break;
                }
            }
        }
        if (!position) return std::unexpected(pointer_text::not_listed(names[at]));
        if (names.size() > 1) {
            view.dispatch({core::ScreenCommand::SelectRow{.index = *position, .extend = false, .toggle = at > 0}}, cx);
        }
        paths.push_back(std::move(path));
    }
    view.drag_out->drag_out_state = DragOutRecord{};
    return paths;
}

std::vector<std::string> selected_row_names(const ExplorerView& view) {
    std::vector<std::string> names;
    for (const core::RowSnapshot& row : view.focused_pane().rows) {
        const auto* entry = std::get_if<core::Entry>(&row.row);
        if (entry != nullptr && row.selected) names.emplace_back(entry->name());
    }
    return names;
}

} // namespace vorna::ui
