// The small routines of the scripted pointer steps: synthetic pointer input
// handed to a window exactly as platform input, whether a drag is under way,
// where a named row of the focused listing lies, the rows a drag carries,
// what the view recorded of a drag out of the window, and the state of a
// file or folder before and after a drag.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/app/app.h"
#include "kelv/platform/input_event.h"
#include "platform/probes/path_snapshot.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

namespace pointer_text {
inline constexpr std::string_view access_question =
    "전체 디스크 접근 질문이 창을 덮고 있습니다(VORNA_FDA_PROBE=granted로 실행)";
inline constexpr std::string_view rows_only = "끌기 단계는 자세히·목록 보기에서만 합니다";
inline constexpr std::string_view not_drawn = "목록이 아직 그려지지 않았습니다";
inline constexpr std::string_view no_name = "name이 없습니다";
// "목록에 {name}이(가) 없습니다"
std::string not_listed(std::string_view name);
} // namespace pointer_text

// Hit testing, the elements' handlers and the framework's own drag handling
// all run as for real input; the failure is the access's text.
std::expected<void, std::string> dispatch_script_input(kelv::AsyncApp& app, kelv::WindowId window,
                                                       const kelv::InputEvent& event);

// Whether the pointer carries a drag payload in that window.
std::expected<bool, std::string> script_drag_active(kelv::AsyncApp& app, kelv::WindowId window);

// The window the view draws in, if it is open.
std::optional<kelv::WindowId> script_view_window(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view);

// Where the pointer takes the named row of the focused pane: 48 px in from
// the list's left edge, at the row's vertical middle, in window coordinates.
// Only the details and list modes have rows; the row must be in view.
std::expected<kelv::Point, std::string> script_row_bounds(const ExplorerView& view, const kelv::Window& window,
                                                          kelv::App& app, std::string_view name);

// The same, looked for again every 100 ms for about 5 s while it fails.
kelv::Task<std::expected<kelv::Point, std::string>>
script_row_point(kelv::AsyncApp app, kelv::WeakEntity<ExplorerView> view, std::string name);

// Switches the focused pane to the details list unless it shows rows already.
void show_rows_for_pointer(ExplorerView& view, ExplorerView::Cx& cx);

// Selects the named rows when there are several (the first replaces the
// selection, each later one is toggled into it; one name leaves the
// selection alone), forgets the last drag out, and answers the rows' paths
// in the order of the names; the first name not listed ends it.
std::expected<std::vector<std::string>, std::string>
select_named_rows(ExplorerView& view, const std::vector<std::string>& names, ExplorerView::Cx& cx);

// The names of the focused pane's selected items, in listing order.
std::vector<std::string> selected_row_names(const ExplorerView& view);

// "Point { x: 1.0, y: 2.0 }".
std::string point_debug_text(kelv::Point point);

using platform::PathSnapshot;
using platform::PathTime;
using platform::snapshot_path;

} // namespace vorna::ui
