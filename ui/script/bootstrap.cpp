#include "ui/script/bootstrap.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "base/utf8.h"
#include "core/fs/write_all.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/core_os/path_calls.h"
#include "ui/script/isolation.h"
#include "ui/script/path_keys.h"
#include "ui/script/result_file.h"
#include "ui/script/script_trash.h"
#include "ui/script/step_runner.h"

namespace vorna::ui {

namespace {

std::optional<std::string> unicode_env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

double unix_seconds_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return nanoseconds < 0 ? 0.0 : static_cast<double>(nanoseconds) / 1e9;
}

std::string focused_folder_text(const ExplorerView& view) {
    const core::Location place = view.focused_pane(false).location;
    const auto* folder = std::get_if<core::Location::Folder>(&place.place);
    return folder != nullptr ? folder->path : std::string();
}

[[noreturn]] void refuse_start(const std::optional<std::string>& result_path, bool isolated) {
    if (result_path) {
        (void)write_result_file(*result_path, render_load_failure(refused_start_folder_text),
                                isolated ? ResultFileRule::create_new : ResultFileRule::replace);
    }
    (void)core::write_all(STDERR_FILENO, "VORNA_UI_SCRIPT: " + std::string(refused_start_folder_text) + "\n");
    ::_exit(2);
}

} // namespace

bool is_refused_start_folder(std::string_view root, std::optional<std::string_view> home) {
    const std::optional<std::string> canonical = resolved_path(root);
    if (!canonical) return true;
    // A folder, reached through links as the window would.
    if (!platform::LinuxCoreOs().open_path_checked(*canonical)) return true;
    if (*canonical == "/") return true;
    if (home && !home->empty()) {
        // Both are canonical: equal texts are equal components.
        if (const std::optional<std::string> canonical_home = resolved_path(*home)) return *canonical_home == *canonical;
    }
    return false;
}

void ui_script_bootstrap(kelv::App& app, kelv::WindowId window, const kelv::WeakEntity<ExplorerView>& view) {
    const std::optional<std::string> script = unicode_env_value("VORNA_UI_SCRIPT");
    if (!script) return;
    const std::optional<std::string> result_path = unicode_env_value("VORNA_UI_RESULT");
    const bool isolated = ui_script_requires_isolation(*script);
    // A crash during the run leaves no stale result behind.
    if (result_path && !isolated) (void)platform::remove_entry(*result_path);

    std::string root;
    const bool view_lives = view.update(app, [&](ExplorerView& v, ExplorerView::Cx&) {
        root = focused_folder_text(v);
        v.script_run->script_started_at = unix_seconds_now();
        v.script_run->script_trash_snapshot =
            v.services.trash_source ? script_trash_snapshot(*v.services.trash_source) : std::nullopt;
    });
    if (!view_lives) return;

    const std::optional<std::string> home = unicode_env_value("HOME");
    if (is_refused_start_folder(root, home)) refuse_start(result_path, isolated);

    RunnerStart start{.root = std::move(root),
                      .result_path = result_path,
                      .scenario = load_scenario(*script),
                      .isolated = isolated,
                      .window = window,
                      .view = view};
    app.foreground_executor()
        .spawn([&app, start = std::move(start)]() mutable { return ui_script_run_steps(kelv::AsyncApp(app), std::move(start)); })
        .detach();
}

} // namespace vorna::ui
