// The checked accesses through which a scripted step reaches the live
// interface. A step keeps handles, never references, across its waits; each
// access resolves its handle afresh and either runs the step's probe (a
// one-shot function over owned copies) or fails with one of the fixed texts
// below, which become the step's message.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kelv/app/app.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

namespace access_text {
inline constexpr std::string_view app_released = "app was released";
inline constexpr std::string_view app_quitting = "app is quitting";
inline constexpr std::string_view window_not_found = "window not found";
inline constexpr std::string_view entity_released = "entity released";
inline constexpr std::string_view no_current_window = "entity has no current window";
} // namespace access_text

template <class T>
using ScriptAccess = std::expected<T, std::string>;

namespace detail {
inline std::unexpected<std::string> access_failure(std::string_view text) { return std::unexpected(std::string(text)); }
} // namespace detail

// The action on the application. A task of the run reaches the application
// through kelv's AsyncApp, which outlives the tasks it polls, and a quit ends
// the loop before another step of a task runs: so neither "app was released"
// nor "app is quitting" can reach a step here.
template <class F>
auto with_script_app(kelv::AsyncApp& app, F&& action) -> ScriptAccess<std::invoke_result_t<F&, kelv::App&>> {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, kelv::App&>>) {
        action(app.app());
        return {};
    } else {
        return action(app.app());
    }
}

// The probe with the window and the application; "window not found" once
// the window has closed.
template <class F>
auto update_script_window(kelv::AsyncApp& app, kelv::WindowId window, F&& probe)
    -> ScriptAccess<std::invoke_result_t<F&, kelv::Window&, kelv::App&>> {
    using Value = std::invoke_result_t<F&, kelv::Window&, kelv::App&>;
    kelv::App& live = app.app();
    kelv::Window* found = live.window(window);
    if (found == nullptr) return detail::access_failure(access_text::window_not_found);
    if constexpr (std::is_void_v<Value>) {
        probe(*found, live);
        return {};
    } else {
        return probe(*found, live);
    }
}

// The probe on the view; "entity released" once the view is gone.
template <class F>
auto update_script_view(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view, F&& probe)
    -> ScriptAccess<std::invoke_result_t<F&, ExplorerView&, ExplorerView::Cx&>> {
    using Value = std::invoke_result_t<F&, ExplorerView&, ExplorerView::Cx&>;
    std::optional<kelv::Entity<ExplorerView>> entity = view.upgrade();
    if (!entity) return detail::access_failure(access_text::entity_released);
    if constexpr (std::is_void_v<Value>) {
        entity->update(app.app(), probe);
        return {};
    } else {
        return entity->update(app.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) -> Value { return probe(v, cx); });
    }
}

// The probe on the view inside the window that shows it; "entity has no
// current window" when that window is unknown or closed.
template <class F>
auto update_script_view_in_window(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view, F&& probe)
    -> ScriptAccess<std::invoke_result_t<F&, ExplorerView&, kelv::Window&, ExplorerView::Cx&>> {
    using Value = std::invoke_result_t<F&, ExplorerView&, kelv::Window&, ExplorerView::Cx&>;
    std::optional<kelv::Entity<ExplorerView>> entity = view.upgrade();
    if (!entity) return detail::access_failure(access_text::entity_released);
    const std::optional<kelv::WindowId> window_id = entity->read(app.app()).window_id;
    kelv::Window* window = window_id ? app.app().window(*window_id) : nullptr;
    if (window == nullptr) return detail::access_failure(access_text::no_current_window);
    if constexpr (std::is_void_v<Value>) {
        entity->update(app.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { probe(v, *window, cx); });
        return {};
    } else {
        return entity->update(app.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) -> Value { return probe(v, *window, cx); });
    }
}

template <class T>
ScriptAccess<T> require_script_value(std::optional<T> value, std::string_view failure) {
    if (!value) return detail::access_failure(failure);
    return std::move(*value);
}

inline ScriptAccess<void> require_script_flag(bool flag, std::string_view failure) {
    if (!flag) return detail::access_failure(failure);
    return {};
}

} // namespace vorna::ui
