#include "ui/script/step_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/fs/write_all.h"
#include "ui/script/listing_wait.h"
#include "ui/script/op_executor.h"
#include "ui/script/result_file.h"
#include "ui/script/script_access.h"
#include "ui/script/script_trash.h"

namespace vorna::ui {

namespace {

using core::json::JsonValue;

constexpr ScriptDuration pause_before_first_step{600};
constexpr ScriptDuration pause_after_step{250};

bool holds(std::span<const std::string> texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

// A member that is an array holding the text as one of its strings.
bool array_holds(const JsonValue& array, std::string_view text) {
    return std::ranges::any_of(array.as_array(),
                               [&](const JsonValue& element) { return element.is_string() && element.as_string() == text; });
}

std::uint64_t clean_trash_of(const ExplorerView& view, std::string_view root) {
    if (!view.services.trash_source) return 0;
    return clean_script_trash(*view.services.trash_source,
                              {.root = root,
                               .started_at = view.script_run->script_started_at,
                               .snapshot = &view.script_run->script_trash_snapshot,
                               .trashed_paths = &view.script_run->script_trashed_paths},
                              view.language());
}

} // namespace

std::string_view current_display_session() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0' ? "wayland" : "x11";
}

std::optional<std::string_view> filtered_step_detail(const ScriptStep& step, std::span<const std::string> skipped_groups,
                                                     std::string_view session) {
    if (std::optional<std::string> group = step.text_arg("group"); group && holds(skipped_groups, *group)) {
        return runner_text::group_skipped;
    }
    if (const JsonValue* systems = step.member("only_os"); systems != nullptr && systems->is_array() &&
                                                           !array_holds(*systems, "linux")) {
        return runner_text::not_for_this_system;
    }
    if (const JsonValue* sessions = step.member("only_session"); sessions != nullptr && sessions->is_array() &&
                                                                 !array_holds(*sessions, session)) {
        return runner_text::not_for_this_system;
    }
    if (std::optional<std::string> needed = step.text_arg("only_if_skipped"); needed && !holds(skipped_groups, *needed)) {
        return runner_text::not_applicable;
    }
    return std::nullopt;
}

kelv::Task<ScriptReport> perform_script_steps(kelv::AsyncApp app, kelv::WeakEntity<ExplorerView> view, std::string root,
                                              LoadedScenario scenario) {
    ScriptReport report{.root = root};
    core::json::JsonArray steps;
    if (auto loaded = scenario_steps(scenario)) {
        steps = std::move(*loaded);
        report.ok = true;
    } else {
        report.steps.push_back(load_step_record(loaded.error()));
    }
    co_await app.timer(pause_before_first_step);

    const std::string_view session = current_display_session();
    for (const JsonValue& value : steps) {
        const ScriptStep step(&value);
        const std::string op = step.op();
        if (std::optional<std::string_view> skipped = filtered_step_detail(step, report.skipped_groups, session)) {
            report.steps.push_back(skipped_step_record(op, value, *skipped));
            continue;
        }

        kelv::Task<StepOutcome> listing = ui_script_wait_listing(app, view);
        StepOutcome outcome = co_await listing;
        if (outcome.ok() || step.is_true("allow_list_error")) {
            kelv::Task<StepOutcome> performed =
                ui_script_execute_op({.op = op, .root = root, .view = view, .app = app, .step = value});
            outcome = co_await performed;
            const std::optional<std::string> skip_group = step.text_arg("skip_group");
            if (outcome.ok() && outcome.text.starts_with(skip_prefix) && skip_group) {
                report.skipped_groups.push_back(*skip_group);
                report.steps.push_back(skipped_step_record(op, value, outcome.text.substr(skip_prefix.size())));
                co_await app.timer(pause_after_step);
                continue;
            }
        }
        report.steps.push_back(executed_step_record(op, value, outcome.ok(), outcome.text));
        report.ok = report.ok && outcome.ok();
        if (!outcome.ok() && !step.is_true("continue")) break;
        co_await app.timer(pause_after_step);
    }
    co_return report;
}

kelv::Task<void> ui_script_run_steps(kelv::AsyncApp app, RunnerStart start) {
    kelv::Task<ScriptReport> performed = perform_script_steps(app, start.view, start.root, std::move(start.scenario));
    ScriptReport report = co_await performed;

    ScriptAccess<std::uint64_t> cleaned = update_script_view(
        app, start.view, [&](ExplorerView& view, ExplorerView::Cx&) { return clean_trash_of(view, start.root); });
    report.trash_cleaned = cleaned.value_or(0);

    int status = report.ok ? 0 : 1;
    if (start.result_path) {
        const ResultFileRule rule = start.isolated ? ResultFileRule::create_new : ResultFileRule::replace;
        if (auto written = write_result_file(*start.result_path, render_script_report(report), rule); !written) {
            (void)core::write_all(STDERR_FILENO, result_write_failure_text(*start.result_path, written.error()) + "\n");
            status = 2;
        }
    }
    const bool view_lives =
        update_script_view(app, start.view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.app().quit(); }).has_value();
    // A passing run ends as the application quits; every other run ends here.
    if (status != 0 || !view_lives) ::_exit(status);
}

} // namespace vorna::ui
