#include "ui/script/thumb_steps.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/json/json_writer.h"
#include "platform/core_os/item_status.h"
#include "platform/media/ffmpeg_commands.h"
#include "platform/mounts/child_process.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/hover_preview.h"
#include "ui/listing/video_durations.h"
#include "ui/script/item_state_checks.h"
#include "ui/script/script_access.h"
#include "ui/script/script_path_guard.h"
#include "ui/script/wait_steps.h"
#include "ui/shell/ffmpeg_install_slot.h"

namespace vorna::ui {

namespace {

using core::json::JsonValue;

constexpr std::array<std::string_view, 8> thumb_ops = {"thumb_size",   "write_video", "thumb_hover",
                                                       "thumb_scrub",  "thumb_release", "thumb_wait",
                                                       "thumb_duration", "thumb_expect_quiet"};
constexpr ScriptDuration state_poll_period{50};
constexpr ScriptDuration duration_poll_period{100};
constexpr ScriptDuration default_wait_budget{8000};
constexpr ScriptDuration default_quiet_time{600};
constexpr auto video_deadline = std::chrono::seconds(120);
// How long write_video waits for the app's first FFmpeg lookup: 100 rounds of 50 ms.
constexpr ScriptDuration ffmpeg_answer_period{50};
constexpr int ffmpeg_answer_rounds = 100;

// A millisecond key: a non-negative integer, else the default.
ScriptDuration ms_arg(const ScriptStep& step, std::string_view key, ScriptDuration fallback) {
    const std::optional<std::uint64_t> count = step.count_arg(key);
    return count ? ScriptDuration(static_cast<ScriptDuration::rep>(*count)) : fallback;
}

std::string json_text(const JsonValue& value) { return core::json::to_json_compact(value).value_or("null"); }

// Always with a decimal point, as an optional value is written.
std::string debug_number(double value) {
    std::string text = fmt::format("{}", value);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::optional<double> state_number(const JsonValue& state, std::string_view key) {
    const JsonValue* value = state.find(key);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    return value->as_double();
}

bool state_flag(const JsonValue& state, std::string_view key) {
    const JsonValue* value = state.find(key);
    return value != nullptr && value->is_bool() && value->as_bool();
}

// The tick loop's flag: written as "ticks", also read as "ticking".
bool state_ticking(const JsonValue& state) { return state_flag(state, "ticking") || state_flag(state, "ticks"); }

ScriptAccess<JsonValue> read_hover_state(StepCall& call) {
    return update_script_view(call.app, call.view,
                              [](ExplorerView& view, ExplorerView::Cx& cx) { return hover_preview_json(view, cx.app()); });
}

kelv::Task<StepOutcome> thumb_size(StepCall call) {
    const ScriptStep step(&call.step);
    if (!step_has_number(call.step, "size")) co_return StepOutcome::failed("size가 없습니다");
    const double size = *step.number_arg("size");
    const bool commit = step.flag_arg("commit") != false;
    if (step.is_true("expect_slider")) {
        ScriptAccess<JsonValue> state = read_hover_state(call);
        if (!state) co_return StepOutcome::failed(state.error());
        if (!(state_number(*state, "slider_width").value_or(0) > 0))
            co_return StepOutcome::failed("크기 슬라이더가 그려지지 않았습니다");
    }
    ScriptAccess<double> actual = update_script_view(call.app, call.view, [&](ExplorerView& view, ExplorerView::Cx& cx) {
        view.dispatch(core::ScreenCommand{core::ScreenCommand::SetTileSize{.size = size, .persist = commit}}, cx);
        return view.focused_pane(false).settings.tile_size;
    });
    if (!actual) co_return StepOutcome::failed(actual.error());
    const double expected = std::clamp(size, core::min_tile_size, core::max_tile_size);
    if (std::abs(*actual - expected) > 0.5)
        co_return StepOutcome::failed(fmt::format("칸 크기 {} (원하는 값 {})", *actual, expected));
    co_return StepOutcome::done(fmt::format("칸 크기 {} 저장 {}", *actual, commit));
}

kelv::Task<StepOutcome> write_video(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::string> path = step.path_arg("path", call.root);
    if (!path) co_return StepOutcome::failed("path가 없습니다");
    if (std::expected<void, std::string> inside = resolve_script_path(*path, call.root); !inside)
        co_return StepOutcome::failed(inside.error());
    const double seconds = step.number_arg("seconds").value_or(6);
    // The ffmpeg the app knows of, as the hover preview plays with it; a
    // run's first step may come before the app's first lookup is back.
    ScriptAccess<std::optional<std::filesystem::path>> ffmpeg;
    for (int round = 0;; ++round) {
        bool answered = false;
        ffmpeg = update_script_view(call.app, call.view, [&](ExplorerView&, ExplorerView::Cx& cx) {
            const FfmpegAvailability& answer = ffmpeg_availability(cx.app()).read(cx.app());
            answered = answer.answered;
            return answer.tools ? std::optional(answer.tools->ffmpeg) : std::nullopt;
        });
        if (!ffmpeg || answered || round == ffmpeg_answer_rounds) break;
        co_await call.app.timer(ffmpeg_answer_period);
    }
    if (!ffmpeg) co_return StepOutcome::failed(ffmpeg.error());
    if (!*ffmpeg) co_return StepOutcome::failed("FFmpeg를 찾지 못했습니다(VORNA_FFMPEG)");
    if (platform::followed_item_status(*path)) co_return StepOutcome::failed(fmt::format("{}이(가) 이미 있습니다", *path));

    platform::ChildStart start{.argv = platform::make_test_video_args(seconds, *path)};
    start.argv.insert(start.argv.begin(), (*ffmpeg)->string());
    start.output = start.error = platform::ChildStart::Stream::null;
    kelv::Task<std::expected<platform::CapturedRun, base::OsError>> running = call.app.background().spawn(
        [start] { return platform::run_captured(start, std::chrono::steady_clock::now() + video_deadline); });
    const std::expected<platform::CapturedRun, base::OsError> run = co_await running;
    if (!run) co_return StepOutcome::failed(fmt::format("FFmpeg 실행 실패: {}", run.error().display_text()));
    const std::optional<platform::ItemStatus> made = platform::followed_item_status(*path);
    const bool exited_well = run->status && WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0;
    if (!exited_well || !made || made->kind != core::FsItemKind::File) {
        const std::string status = !run->status             ? std::string("killed at the deadline")
                                   : WIFEXITED(*run->status) ? fmt::format("exit status: {}", WEXITSTATUS(*run->status))
                                                             : fmt::format("signal: {}", WTERMSIG(*run->status));
        co_return StepOutcome::failed(fmt::format("FFmpeg가 {}을(를) 만들지 못했습니다({})", *path, status));
    }
    co_return StepOutcome::done(fmt::format("{} {}초", *path, seconds));
}

kelv::Task<StepOutcome> thumb_hover(StepCall call) {
    const ScriptStep step(&call.step);
    const std::string name = step.text_arg("name").value_or("");
    const bool hovered = step.flag_arg("hovered") != false;
    ScriptAccess<std::optional<std::string>> done =
        update_script_view(call.app, call.view, [&](ExplorerView& view, ExplorerView::Cx& cx) -> std::optional<std::string> {
            const std::optional<core::Entry> entry = find_entry_by_name(view, name);
            if (!entry) return fmt::format("{} 항목을 찾지 못했습니다", name);
            hover_thumbnail(view, entry->path, entry->modified, hovered, cx);
            return std::nullopt;
        });
    if (!done) co_return StepOutcome::failed(done.error());
    if (*done) co_return StepOutcome::failed(**done);
    co_return StepOutcome::done(fmt::format("{} 올림 {}", name, hovered));
}

kelv::Task<StepOutcome> thumb_scrub(StepCall call, bool with_fraction) {
    const ScriptStep step(&call.step);
    double fraction = 0;
    bool release = true;
    if (with_fraction) {
        if (!step_has_number(call.step, "fraction")) co_return StepOutcome::failed("fraction이 없습니다");
        fraction = *step.number_arg("fraction");
        release = step.is_true("release");
    }
    ScriptAccess<void> done = update_script_view(call.app, call.view, [&](ExplorerView& view, ExplorerView::Cx& cx) {
        if (with_fraction) scrub_hover_to_fraction(view, fraction, cx);
        if (release) release_hover_scrub_bar(view, cx);
        cx.notify();
    });
    if (!done) co_return StepOutcome::failed(done.error());
    if (!with_fraction) co_return StepOutcome::done("막대 해제");
    co_return StepOutcome::done(fmt::format("막대 {} 해제 {}", fraction, release));
}

// The first difference between the state and the step's expectations.
std::optional<std::string> hover_state_mismatch(const JsonValue& state, const JsonValue& step) {
    for (std::string_view key : {"engine", "scrubbing", "still"}) {
        const JsonValue* expected = step.find(key);
        if (expected == nullptr || !expected->is_bool()) continue;
        const bool actual = state_flag(state, key);
        if (actual != expected->as_bool()) return fmt::format("{}={} (원하는 값 {})", key, actual, expected->as_bool());
    }
    if (const JsonValue* expected = step.find("picture"); expected != nullptr && expected->is_bool()) {
        const JsonValue* picture = state.find("picture");
        const bool present = picture != nullptr && !picture->is_null();
        if (present != expected->as_bool())
            return fmt::format("picture={} (원하는 값 {})", picture ? json_text(*picture) : "null", expected->as_bool());
    }
    if (const JsonValue* expected = step.find("path"); expected != nullptr && expected->is_string()) {
        const JsonValue* path = state.find("path");
        const bool has_path = path != nullptr && path->is_string();
        const bool ok = expected->as_string().empty() ? !has_path
                                                      : has_path && path->as_string().ends_with(expected->as_string());
        if (!ok) {
            std::string actual = "None";
            if (has_path) {
                std::string quoted;
                core::json::append_json_string(quoted, path->as_string());
                actual = "Some(" + quoted + ")";
            }
            std::string wanted;
            core::json::append_json_string(wanted, expected->as_string());
            return fmt::format("path={} (원하는 끝 {})", actual, wanted);
        }
    }
    for (std::string_view key : {"position", "duration", "picture"}) {
        const std::string low = std::string(key) + "_min";
        const std::string high = std::string(key) + "_max";
        if (std::optional<std::string> range = check_number_range(state, step, key, low, high)) return range;
    }
    if (step_has_number(step, "min_bar_width")) {
        const double wanted = step.find("min_bar_width")->as_double();
        const double bar = state_number(state, "bar_width").value_or(0);
        if (wanted > bar) return fmt::format("bar_width={} ({} 미만, 막대가 그려지지 않음)", bar, wanted);
    }
    return std::nullopt;
}

kelv::Task<StepOutcome> thumb_wait(StepCall call) {
    const ScriptStep step(&call.step);
    const ScriptDuration budget = ms_arg(step, "timeout_ms", default_wait_budget);
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, state_poll_period, budget,
        [app = call.app, view = call.view, step = call.step](ScriptDuration) mutable -> WaitProbe {
            ScriptAccess<JsonValue> state = update_script_view(
                app, view, [](ExplorerView& v, ExplorerView::Cx& cx) { return hover_preview_json(v, cx.app()); });
            if (!state) return StepOutcome::failed(state.error());
            if (std::optional<std::string> mismatch = hover_state_mismatch(*state, step))
                return wait_on(fmt::format("{}; 상태 {}", *mismatch, json_text(*state)));
            return StepOutcome::done(json_text(*state));
        });
    co_return co_await wait;
}

kelv::Task<StepOutcome> thumb_duration(StepCall call) {
    const ScriptStep step(&call.step);
    const std::string name = step.text_arg("name").value_or("");
    const ScriptDuration budget = ms_arg(step, "timeout_ms", default_wait_budget);
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, duration_poll_period, budget,
        [app = call.app, view = call.view, step = call.step, name](ScriptDuration) mutable -> WaitProbe {
            std::optional<std::string> missing;
            ScriptAccess<std::optional<double>> found =
                update_script_view(app, view, [&](ExplorerView& v, ExplorerView::Cx& cx) -> std::optional<double> {
                    const std::optional<core::Entry> entry = find_entry_by_name(v, name);
                    if (!entry) {
                        missing = fmt::format("{} 항목을 찾지 못했습니다", name);
                        return std::nullopt;
                    }
                    return request_video_duration(cx.app(), entry->path, entry->modified);
                });
            if (!found) return StepOutcome::failed(found.error());
            if (missing) return StepOutcome::failed(*missing);
            if (!*found) return wait_on(fmt::format("{} 길이를 읽지 못했습니다(FFmpeg·ffprobe 필요)", name));
            const double d = **found;
            const std::string label = video_duration_text(d);
            const ScriptStep s(&step);
            if (const std::optional<std::string> wanted = s.text_arg("label"); wanted && *wanted != label)
                return StepOutcome::failed(fmt::format("{} 길이 표시 {} (원하는 값 {}, {}초)", name, label, *wanted, d));
            const std::optional<double> min = s.number_arg("min");
            const std::optional<double> max = s.number_arg("max");
            if ((min && *min > d) || (max && *max < d))
                return StepOutcome::failed(fmt::format("{} 길이 {}초가 범위 밖입니다", name, d));
            return StepOutcome::done(fmt::format("{} {} ({}초)", name, label, d));
        });
    co_return co_await wait;
}

kelv::Task<StepOutcome> thumb_expect_quiet(StepCall call) {
    const ScriptStep step(&call.step);
    const ScriptDuration quiet = ms_arg(step, "ms", default_quiet_time);
    ScriptAccess<std::uint64_t> first =
        update_script_view(call.app, call.view, [](ExplorerView& v, ExplorerView::Cx&) { return v.render_count; });
    if (!first) co_return StepOutcome::failed(first.error());
    co_await call.app.timer(quiet);
    ScriptAccess<std::pair<JsonValue, std::uint64_t>> second =
        update_script_view(call.app, call.view, [](ExplorerView& v, ExplorerView::Cx& cx) {
            return std::pair(hover_preview_json(v, cx.app()), v.render_count);
        });
    if (!second) co_return StepOutcome::failed(second.error());
    const JsonValue& state = second->first;
    for (std::string_view key : {"engine", "starting", "still", "ticking", "dwell"}) {
        const bool running = key == "ticking" ? state_ticking(state) : state_flag(state, key);
        if (running)
            co_return StepOutcome::failed(
                fmt::format("올린 칸이 없는데 {}이(가) 돌고 있습니다: {}", key, json_text(state)));
    }
    co_return StepOutcome::done(fmt::format("{}ms 동안 조용함, 다시 그린 횟수 {}", quiet.count(), second->second - *first));
}

} // namespace

bool step_has_number(const JsonValue& step, std::string_view key) {
    const JsonValue* value = step.find(key);
    return value != nullptr && value->is_number();
}

std::optional<std::string> check_number_range(const JsonValue& state, const JsonValue& step, std::string_view key,
                                              std::string_view key_min, std::string_view key_max) {
    const std::optional<double> actual = state_number(state, key);
    const std::string shown = actual ? "Some(" + debug_number(*actual) + ")" : "None";
    if (step_has_number(step, key_min)) {
        const double min = step.find(key_min)->as_double();
        if (!actual || *actual < min) return fmt::format("{}={} ({} {} 미만)", key, shown, key_min, min);
    }
    if (step_has_number(step, key_max)) {
        const double max = step.find(key_max)->as_double();
        if (!actual || *actual > max) return fmt::format("{}={} ({} {} 초과)", key, shown, key_max, max);
    }
    return std::nullopt;
}

bool is_thumb_step(std::string_view op) { return std::ranges::find(thumb_ops, op) != thumb_ops.end(); }

kelv::Task<StepOutcome> run_thumb_step(StepCall call) {
    const std::string op = call.op;
    kelv::Task<StepOutcome> step = [&]() -> kelv::Task<StepOutcome> {
        if (op == "thumb_size") return thumb_size(std::move(call));
        if (op == "write_video") return write_video(std::move(call));
        if (op == "thumb_hover") return thumb_hover(std::move(call));
        if (op == "thumb_scrub") return thumb_scrub(std::move(call), true);
        if (op == "thumb_release") return thumb_scrub(std::move(call), false);
        if (op == "thumb_wait") return thumb_wait(std::move(call));
        if (op == "thumb_duration") return thumb_duration(std::move(call));
        if (op == "thumb_expect_quiet") return thumb_expect_quiet(std::move(call));
        return kelv::Task<StepOutcome>::ready(StepOutcome::failed("모르는 단계"));
    }();
    co_return co_await step;
}

} // namespace vorna::ui
