#include "ui/script/idle_probe.h"

#include <sys/resource.h>

#include <chrono>

#include <fmt/format.h>

#include "ui/chrome/chrome_view.h"
#include "ui/script/script_access.h"

namespace vorna::ui {

namespace {

constexpr ScriptDuration focus_period{100};
constexpr ScriptDuration focus_limit{5'000};
constexpr std::uint64_t default_ms = 5000;
constexpr std::uint64_t default_settle_ms = 1500;

double seconds_of(const timeval& time) {
    const double seconds = time.tv_sec < 0 ? 0 : static_cast<double>(time.tv_sec);
    const double micros = time.tv_usec < 0 ? 0 : static_cast<double>(time.tv_usec);
    return seconds + micros / 1e6;
}

double wall_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(since).count();
    return seconds < 0 ? 0 : seconds;
}

ScriptAccess<std::uint64_t> render_count(StepCall& call) {
    return update_script_view(call.app, call.view,
                              [](ExplorerView& view, ExplorerView::Cx&) { return view.render_count; });
}

} // namespace

std::optional<double> process_cpu_seconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

StepOutcome idle_verdict(const IdleMeasure& measure) {
    std::optional<double> percent;
    if (measure.cpu_seconds && measure.ms > 0) {
        percent = *measure.cpu_seconds * 100.0 / (static_cast<double>(measure.ms) / 1000.0);
    }
    const std::string cpu = percent ? fmt::format("{:.1f}%", *percent) : std::string(idle_text::cpu_unknown);
    std::string summary =
        fmt::format("초점 {}, {}ms 동안 다시 그린 횟수 {}, CPU {}, 구간 {:.2f}~{:.2f}", measure.focus_search,
                    measure.ms, measure.renders, cpu, measure.started, measure.ended);
    if (measure.max_renders && measure.renders > *measure.max_renders) {
        return StepOutcome::failed(
            fmt::format("{} (상한 {}회 초과, 유휴인데 계속 그려짐)", summary, *measure.max_renders));
    }
    if (percent && measure.max_cpu_pct && *percent > *measure.max_cpu_pct) {
        return StepOutcome::failed(fmt::format("{} (상한 {}% 초과)", summary, *measure.max_cpu_pct));
    }
    return StepOutcome::done(std::move(summary));
}

bool focus_search_input(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
    return view.chrome.update(cx, [&](ChromeView& chrome, ChromeView::Cx&) {
        if (!chrome.search_input) return false;
        chrome.focus_search_field(window);
        return true;
    });
}

kelv::Task<StepOutcome> run_idle_probe_step(StepCall call) {
    const ScriptStep step(&call.step);
    IdleMeasure measure{.focus_search = step.flag_arg("focus_search") != false,
                        .ms = step.count_arg("ms").value_or(default_ms),
                        .max_renders = step.count_arg("max_renders"),
                        .max_cpu_pct = step.number_arg("max_cpu_pct")};
    const std::uint64_t settle_ms = step.count_arg("settle_ms").value_or(default_settle_ms);

    if (measure.focus_search) {
        kelv::Task<StepOutcome> focused = poll_script_condition(
            call.app, focus_period, focus_limit,
            [app = call.app, view = call.view](ScriptDuration) mutable -> std::optional<StepOutcome> {
                ScriptAccess<bool> done = update_script_view_in_window(
                    app, view, [](ExplorerView& v, kelv::Window& window, ExplorerView::Cx& cx) {
                        return focus_search_input(v, window, cx);
                    });
                if (!done) return StepOutcome::failed(done.error());
                if (!*done) return std::nullopt;
                return StepOutcome::done();
            },
            std::string(idle_text::no_search_field));
        StepOutcome outcome = co_await focused;
        if (!outcome.ok()) co_return outcome;
    }
    if (settle_ms > 0) co_await call.app.timer(ScriptDuration(settle_ms));

    ScriptAccess<std::uint64_t> before = render_count(call);
    if (!before) co_return StepOutcome::failed(before.error());
    const std::optional<double> cpu_before = process_cpu_seconds();
    measure.started = wall_seconds();
    if (measure.ms > 0) co_await call.app.timer(ScriptDuration(measure.ms));
    ScriptAccess<std::uint64_t> after = render_count(call);
    if (!after) co_return StepOutcome::failed(after.error());
    const std::optional<double> cpu_after = process_cpu_seconds();
    measure.ended = wall_seconds();
    measure.renders = *after - *before;
    if (cpu_before && cpu_after) measure.cpu_seconds = *cpu_after - *cpu_before;
    co_return idle_verdict(measure);
}

} // namespace vorna::ui
