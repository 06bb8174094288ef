#include "ui/script/window_ops.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "ui/script/drag_probes.h"
#include "ui/script/script_access.h"

namespace vorna::ui {

namespace {

std::expected<kelv::WindowId, std::string> scripted_window(StepCall& call) {
    const std::optional<kelv::WindowId> window = script_view_window(call.app, call.view);
    if (!window) return std::unexpected(std::string(access_text::window_not_found));
    return *window;
}

// One other window under "window_set": its notes, or why it failed.
std::expected<std::string, std::string> set_window(const ScriptStep& step, kelv::Window& window) {
    if (step.is_true("straddle")) return std::unexpected(std::string(window_text::frame_unreadable));
    if (step.flag_arg("minimized").has_value()) return std::unexpected(std::string(window_text::no_minimize));
    std::vector<std::string_view> notes;
    if (step.is_true("activate")) {
        window.platform_window().activate();
        notes.push_back(window_text::raised);
    }
    return fmt::format("{}", fmt::join(notes, ", "));
}

} // namespace

std::expected<std::vector<kelv::WindowId>, std::string> other_script_windows(kelv::AsyncApp& app,
                                                                             kelv::WindowId scripted) {
    ScriptAccess<std::vector<kelv::WindowId>> all =
        update_script_window(app, scripted, [](kelv::Window&, kelv::App& live) { return live.windows(); });
    if (!all) return std::unexpected(std::move(all.error()));
    std::erase(*all, scripted);
    if (all->empty()) return std::unexpected(std::string(window_text::no_other_window));
    return std::move(*all);
}

kelv::Task<StepOutcome> run_window_place_step(StepCall call) {
    const ScriptStep step(&call.step);
    std::expected<kelv::WindowId, std::string> main = scripted_window(call);
    if (!step.is_true("others")) {
        // Every window has a handle here, so the answer is always the same.
        if (!main) co_return StepOutcome::failed(main.error());
        ScriptAccess<void> reached = update_script_window(call.app, *main, [](kelv::Window&, kelv::App&) {});
        co_return StepOutcome::failed(reached ? std::string(window_text::not_placed) : reached.error());
    }
    const std::string expect = step.text_arg("expect").value_or("inside");
    if (expect != "inside" && expect != "outside") co_return StepOutcome::failed("모르는 expect " + expect);
    if (!main) co_return StepOutcome::failed(main.error());
    std::expected<std::vector<kelv::WindowId>, std::string> others = other_script_windows(call.app, *main);
    if (!others) co_return StepOutcome::failed(others.error());
    // The first window decides: gone, or present with a frame that cannot be read.
    ScriptAccess<void> first = update_script_window(call.app, others->front(), [](kelv::Window&, kelv::App&) {});
    co_return StepOutcome::failed(first ? std::string(window_text::frame_unreadable) : first.error());
}

kelv::Task<StepOutcome> run_window_set_step(StepCall call) {
    const ScriptStep step(&call.step);
    std::expected<kelv::WindowId, std::string> main = scripted_window(call);
    if (!main) co_return StepOutcome::failed(main.error());
    std::expected<std::vector<kelv::WindowId>, std::string> others = other_script_windows(call.app, *main);
    if (!others) co_return StepOutcome::failed(others.error());
    std::vector<std::string> details;
    for (kelv::WindowId window : *others) {
        ScriptAccess<std::expected<std::string, std::string>> done = update_script_window(
            call.app, window, [&](kelv::Window& other, kelv::App&) { return set_window(step, other); });
        if (!done) co_return StepOutcome::failed(done.error());
        if (!*done) co_return StepOutcome::failed(done->error());
        details.push_back(std::move(**done));
    }
    co_return StepOutcome::done(fmt::format("{}", fmt::join(details, "; ")));
}

} // namespace vorna::ui
