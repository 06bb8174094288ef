#include "ui/script/pointer_ops.h"

#include <cmath>

#include <fmt/format.h>

#include "ui/listing/listing_requests.h"
#include "ui/script/drag_probes.h"
#include "ui/script/script_access.h"

namespace vorna::ui {

namespace {

constexpr ScriptDuration pointer_pause{250};
constexpr float movement_threshold = 0.5f;

float float_arg(const ScriptStep& step, std::string_view key) {
    return static_cast<float>(step.number_arg(key).value_or(0));
}

ScriptAccess<std::uint64_t> render_count(StepCall& call) {
    return update_script_view(call.app, call.view,
                              [](ExplorerView& view, ExplorerView::Cx&) { return view.render_count; });
}

// Hands the inputs to the window the view draws in, in order.
std::expected<void, std::string> dispatch_to_view_window(StepCall& call, std::span<const kelv::InputEvent> events) {
    const std::optional<kelv::WindowId> window = script_view_window(call.app, call.view);
    if (!window) return std::unexpected(std::string(access_text::window_not_found));
    for (const kelv::InputEvent& event : events) {
        std::expected<void, std::string> sent = dispatch_script_input(call.app, *window, event);
        if (!sent) return sent;
    }
    return {};
}

std::string flag_pair(bool x, bool y) {
    return fmt::format("({}, {})", x, y);
}

} // namespace

StepOutcome wheel_verdict(kelv::Point offset, bool expect_x, bool expect_y) {
    const bool moved_x = std::abs(offset.x) > movement_threshold;
    const bool moved_y = std::abs(offset.y) > movement_threshold;
    std::string movement = fmt::format("가로 {}, 세로 {}", offset.x, offset.y);
    if (moved_x != expect_x || moved_y != expect_y) {
        return StepOutcome::failed(fmt::format("{}: 움직임 {}, 기대 {}", movement, flag_pair(moved_x, moved_y),
                                               flag_pair(expect_x, expect_y)));
    }
    return StepOutcome::done(std::move(movement));
}

kelv::Task<StepOutcome> run_hover_row_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::string> name = step.text_arg("name");
    if (!name) co_return StepOutcome::failed(std::string(pointer_text::no_name));
    const float dx = float_arg(step, "dx");
    const bool expect_redraw = step.flag_arg("expect_redraw") != false;

    ScriptAccess<void> shown = update_script_view(
        call.app, call.view, [](ExplorerView& view, ExplorerView::Cx& cx) { show_rows_for_pointer(view, cx); });
    if (!shown) co_return StepOutcome::failed(shown.error());
    kelv::Task<std::expected<kelv::Point, std::string>> located = script_row_point(call.app, call.view, *name);
    const std::expected<kelv::Point, std::string> point = co_await located;
    if (!point) co_return StepOutcome::failed(point.error());

    co_await call.app.timer(pointer_pause);
    ScriptAccess<std::uint64_t> first = render_count(call);
    if (!first) co_return StepOutcome::failed(first.error());
    const kelv::InputEvent move = kelv::MouseMoveEvent{.position = {point->x + dx, point->y}};
    if (auto sent = dispatch_to_view_window(call, std::span(&move, 1)); !sent)
        co_return StepOutcome::failed(sent.error());
    co_await call.app.timer(pointer_pause);
    ScriptAccess<std::uint64_t> second = render_count(call);
    if (!second) co_return StepOutcome::failed(second.error());

    const std::uint64_t redraws = *second - *first;
    if (expect_redraw && redraws == 0) {
        co_return StepOutcome::failed(
            fmt::format("{} 행으로 마우스를 움직였지만 다시 그려지지 않았습니다(호버 칠이 갱신되지 않음)", *name));
    }
    if (!expect_redraw && redraws != 0) {
        co_return StepOutcome::failed(
            fmt::format("{} 행 안에서 움직였을 뿐인데 {}번 다시 그려졌습니다(이동마다 그리면 안 됨)", *name, redraws));
    }
    co_return StepOutcome::done(fmt::format("{} 행 마우스 이동 뒤 다시 그린 횟수 {}", *name, redraws));
}

kelv::Task<StepOutcome> run_wheel_row_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::string> name = step.text_arg("name");
    if (!name) co_return StepOutcome::failed(std::string(pointer_text::no_name));
    const kelv::Point delta{float_arg(step, "dx"), float_arg(step, "dy")};
    const bool trackpad = step.is_true("trackpad");
    const kelv::Modifiers modifiers{.shift = step.is_true("shift")};

    ScriptAccess<void> reset = update_script_view(call.app, call.view, [](ExplorerView& view, ExplorerView::Cx& cx) {
        kelv::ScrollHandle table = focused_pane_listing(view).table_scroll; // shares the table's state
        table.set_offset({0, 0});
        kelv::ScrollHandle list = focused_pane_listing(view).listing_scroll.scroll(); // shares the list's state
        list.set_offset({0, 0});
        cx.notify();
    });
    if (!reset) co_return StepOutcome::failed(reset.error());
    co_await call.app.timer(pointer_pause);

    ScriptAccess<std::expected<kelv::Point, std::string>> found = update_script_view_in_window(
        call.app, call.view, [&](ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
            return script_row_bounds(view, window, cx.app(), *name);
        });
    if (!found) co_return StepOutcome::failed(found.error());
    if (!*found) co_return StepOutcome::failed(found->error());
    const kelv::Point at = **found;

    std::vector<kelv::InputEvent> gesture;
    if (trackpad) {
        for (kelv::TouchPhase phase : {kelv::TouchPhase::started, kelv::TouchPhase::moved, kelv::TouchPhase::moved}) {
            gesture.push_back(kelv::ScrollWheelEvent{.position = at,
                                                     .delta = kelv::ScrollDelta::pixels(delta.x, delta.y),
                                                     .modifiers = modifiers,
                                                     .touch_phase = phase});
        }
    } else {
        gesture.push_back(kelv::ScrollWheelEvent{.position = at,
                                                 .delta = kelv::ScrollDelta::lines(delta.x, delta.y),
                                                 .modifiers = modifiers,
                                                 .touch_phase = kelv::TouchPhase::moved});
    }
    if (auto sent = dispatch_to_view_window(call, gesture); !sent) co_return StepOutcome::failed(sent.error());
    co_await call.app.timer(pointer_pause);

    ScriptAccess<kelv::Point> offsets =
        update_script_view(call.app, call.view, [](ExplorerView& view, ExplorerView::Cx&) {
            return kelv::Point{focused_pane_listing(view).table_scroll.offset().x, focused_pane_listing(view).listing_scroll.scroll().offset().y};
        });
    if (!offsets) co_return StepOutcome::failed(offsets.error());
    co_return wheel_verdict(*offsets, step.is_true("moves_x"), step.is_true("moves_y"));
}

} // namespace vorna::ui
