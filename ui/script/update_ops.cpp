#include "ui/script/update_ops.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/text/debug_form.h"
#include "core/update/update_records.h"
#include "core/update/update_texts.h"
#include "platform/app_env/data_folder.h"
#include "platform/update/update_harness.h"
#include "ui/script/drag_probes.h"
#include "ui/script/script_access.h"
#include "ui/update/update_host.h"
#include "ui/update/update_tasks.h"
#include "ui/update/update_window.h"

namespace vorna::ui {

namespace {

using namespace std::chrono_literals;
using Kind = core::UpdatePhase::Kind;

constexpr std::string_view no_update_service = "업데이트 서비스가 없습니다";
constexpr std::string_view production_refuses = "운영 빌드에서는 업데이트 하니스 단계를 쓸 수 없습니다";
constexpr std::string_view check_unfinished = "확인이 끝나지 않았습니다";
constexpr std::uint64_t default_open_timeout_ms = 15000;

// What every op works with: the scripted window and the shared updater.
struct UpdateService {
    kelv::WindowId window;
    std::shared_ptr<core::Updater> updater;
};

ScriptAccess<UpdateService> update_service(StepCall& call) {
    const std::optional<kelv::WindowId> window = script_view_window(call.app, call.view);
    if (!window) return std::unexpected(std::string(access_text::window_not_found));
    ScriptAccess<std::shared_ptr<core::Updater>> updater =
        update_script_window(call.app, *window, [](kelv::Window&, kelv::App& app) -> std::shared_ptr<core::Updater> {
            const Updates* updates = app.try_global<Updates>();
            return updates != nullptr ? updates->updater : nullptr;
        });
    if (!updater) return std::unexpected(updater.error());
    if (!*updater) return std::unexpected(std::string(no_update_service));
    return UpdateService{*window, std::move(*updater)};
}

// Every window redraws once the updater changed; a scripted window that
// has gone meanwhile is no failure of the step.
void refresh_window(kelv::AsyncApp& app, kelv::WindowId window) {
    (void)update_script_window(app, window, [](kelv::Window&, kelv::App& app) { redraw_all_windows(app); });
}

std::string phase_name(const core::UpdatePhase& phase) { return std::string(core::scripted_phase_name(phase.kind)); }

// The update window's record leaves Updates, and the window closes if it is still open.
void close_update_window(kelv::App& app) {
    const std::optional<kelv::WindowId> window = take_update_window(app);
    if (window && app.window(*window) != nullptr) app.close_window(*window);
}

struct UpdateWindowState {
    bool blocking = false;
    std::optional<core::UpdateWindowTexts> texts; // while an update window is open
};

UpdateWindowState update_window_state(kelv::App& app, const core::UpdateSnapshot& snapshot) {
    UpdateWindowState state{.blocking = is_update_required(app)};
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->window || app.window(updates->window->window) == nullptr) return state;
    const std::optional<kelv::Entity<UpdateWindow>> view = updates->window->view.upgrade();
    if (!view) return state;
    const UpdateWindow& window = view->read(app);
    state.texts = core::update_status_texts(snapshot, snapshot.version, window.announce, window.language);
    return state;
}

std::string_view download_decision(std::uint8_t outcome) {
    switch (outcome) {
    case 1: return "Offer";
    case 2: return "InstallNextLaunch";
    default: return "Wait";
    }
}

struct FixtureServed {
    std::shared_ptr<platform::LoopbackFeedServer> server;
    std::string base;
    std::size_t files = 0;
};

// Everything of the fixture that blocks: the server's start, the test
// endpoints, the test installation and the signed release.
std::expected<FixtureServed, std::string> serve_fixture(std::shared_ptr<core::Updater> updater,
                                                        std::filesystem::path root, core::UpdateFixtureSpec spec,
                                                        core::UpdateSnapshot snapshot) {
    auto server = platform::start_update_loopback();
    if (!server) return std::unexpected(server.error());
    const std::string base = (*server)->base_url();
    const core::UpdateSources endpoints = core::test_update_sources(base);
    const std::filesystem::path install =
        platform::update_harness_folders(root).apps / platform::app_install_folder_name(snapshot.platform);
    if (!updater->use_test_endpoints(endpoints, install)) return std::unexpected(std::string(production_refuses));
    auto laid_out = platform::lay_out_test_install(
        root, snapshot.platform, snapshot.version,
        core::expected_build_identity(snapshot.version, snapshot.build, snapshot.platform, endpoints));
    if (!laid_out) return std::unexpected(laid_out.error());
    const std::string_view channel = snapshot.platform.channel == 1 ? "development" : "production";
    auto fixture = platform::build_harness_fixture(root, spec, base, channel);
    if (!fixture) return std::unexpected(fixture.error());
    const std::size_t files = fixture->routes.size();
    (*server)->set_routes(std::move(fixture->routes));
    return FixtureServed{.server = std::move(*server), .base = base, .files = files};
}

kelv::Task<StepOutcome> run_fixture(StepCall call, UpdateService service) {
    const ScriptStep step(&call.step);
    const core::UpdateSnapshot snapshot = service.updater->snapshot();
    const std::uint64_t build = step.count_arg("build").value_or(snapshot.build + 1);
    core::UpdateFixtureSpec spec{.version = step.text_arg("version").value_or("9.0.0"),
                                 .update_type = step.text_arg("update_type").value_or("optional"),
                                 .build = build,
                                 .latest_build = step.count_arg("latest_build").value_or(build),
                                 .min_supported_build = step.count_arg("min_build").value_or(0),
                                 .arm64 = snapshot.platform.arch == 1,
                                 .wrong_identity = step.flag_arg("wrong_identity").value_or(false),
                                 .os = snapshot.platform.system};
    kelv::App& app = call.app.app();
    auto serving = app.background_executor().spawn(
        [updater = service.updater, root = std::filesystem::path(call.root), spec = std::move(spec), snapshot] {
            return serve_fixture(updater, root, spec, snapshot);
        });
    std::expected<FixtureServed, std::string> served = co_await serving;
    if (!served) co_return StepOutcome::failed(served.error());
    // The server of an earlier fixture stops as this one takes its place.
    if (Updates* updates = app.try_global<Updates>()) updates->harness_feed = served->server;
    refresh_window(call.app, service.window);
    co_return StepOutcome::done(fmt::format("{} 파일 {}개, 현재 빌드 {}", served->base, served->files, snapshot.build));
}

kelv::Task<StepOutcome> run_open(StepCall call, UpdateService service) {
    const ScriptStep step(&call.step);
    const std::uint64_t timeout = step.count_arg("timeout_ms").value_or(default_open_timeout_ms);
    // No check of its own: the scenario's update_check is the one it awaits,
    // and the wait below covers a check that runs already.
    ScriptAccess<void> opened = update_script_window(
        call.app, service.window, [](kelv::Window&, kelv::App& app) { open_update_window(app, false, no_update_check); });
    if (!opened) co_return StepOutcome::failed(opened.error());
    const kelv::ForegroundExecutor& clock = call.app.app().foreground_executor();
    co_await clock.timer(200ms);
    for (std::uint64_t waited = 0;; waited += 100) {
        if (!core::is_busy_phase(service.updater->snapshot().phase.kind)) {
            co_await clock.timer(300ms);
            co_return StepOutcome::done(phase_name(service.updater->snapshot().phase));
        }
        if (waited >= timeout) co_return StepOutcome::failed(std::string(check_unfinished));
        co_await clock.timer(100ms);
    }
}

kelv::Task<StepOutcome> run_check(StepCall call, UpdateService service) {
    const ScriptStep step(&call.step);
    const std::string trigger_text = step.text_arg("trigger").value_or("manual");
    const std::optional<std::uint8_t> trigger = core::parse_update_trigger(trigger_text);
    if (!trigger) co_return StepOutcome::failed("모르는 trigger " + trigger_text);
    auto checking = call.app.app().background_executor().spawn(
        [updater = service.updater, trigger = *trigger] { return updater->check_now(trigger); });
    const core::UpdatePhase phase = co_await checking;
    refresh_window(call.app, service.window);
    co_return StepOutcome::done(phase_name(phase));
}

// The download sends its progress to the open update window as it goes,
// as the window's own download does.
kelv::Task<StepOutcome> run_download(StepCall call, UpdateService service) {
    kelv::App& app = call.app.app();
    auto [sender, receiver] = kelv::unbounded<std::uint8_t>();
    kelv::Task<void> progress = app.foreground_executor().spawn(read_download_progress(app, std::move(receiver)));
    auto downloading =
        app.background_executor().spawn([updater = service.updater, sender = std::move(sender)]() mutable {
            std::expected<std::uint8_t, std::string> outcome =
                updater->download_update([&sender](std::uint8_t percent) { (void)sender.send(percent); });
            { kelv::UnboundedSender<std::uint8_t> closing = std::move(sender); }
            return outcome;
        });
    const std::expected<std::uint8_t, std::string> outcome = co_await downloading;
    { kelv::Task<void> dropped = std::move(progress); }
    refresh_window(call.app, service.window);
    if (!outcome) co_return StepOutcome::failed(outcome.error());
    co_return StepOutcome::done(
        fmt::format("{} {}", phase_name(service.updater->snapshot().phase), download_decision(*outcome)));
}

kelv::Task<StepOutcome> run_policy(StepCall call, UpdateService service) {
    auto loading = call.app.app().background_executor().spawn(
        [updater = service.updater] { return updater->load_policy().gate_changed; });
    const bool changed = co_await loading;
    refresh_window(call.app, service.window);
    co_return StepOutcome::done(fmt::format("필수 변경 {}", changed));
}

kelv::Task<StepOutcome> run_prefs(StepCall call, UpdateService service) {
    const ScriptStep step(&call.step);
    core::UpdatePrefs prefs = service.updater->snapshot().prefs;
    if (const std::optional<bool> auto_check = step.flag_arg("auto_check")) prefs.auto_check = *auto_check;
    if (const std::optional<std::string> install = step.text_arg("install")) {
        if (*install == "prompt") {
            prefs.optional_install = core::OptionalInstallMode::prompt;
        } else if (*install == "quiet") {
            prefs.optional_install = core::OptionalInstallMode::quiet;
        } else {
            co_return StepOutcome::failed("모르는 install " + *install);
        }
    }
    auto saving = call.app.app().background_executor().spawn(
        [updater = service.updater, prefs]() -> std::expected<core::UpdatePrefs, std::string> {
            if (const std::optional<core::StoreError> failed = updater->set_prefs(prefs))
                return std::unexpected(failed->display_text());
            const std::optional<std::filesystem::path> data = platform::data_folder();
            return data ? core::load_update_prefs(*data) : prefs;
        });
    const std::expected<core::UpdatePrefs, std::string> saved = co_await saving;
    if (!saved) co_return StepOutcome::failed(saved.error());
    co_return StepOutcome::done(core::update_prefs_debug_text(*saved));
}

kelv::Task<StepOutcome> run_reset(StepCall call, UpdateService service) {
    kelv::App& app = call.app.app();
    close_update_window(app);
    auto resetting = app.background_executor().spawn(
        [updater = service.updater, root = std::filesystem::path(call.root)] {
            (void)updater->use_test_endpoints({}, std::nullopt);
            platform::remove_update_harness(root, platform::data_folder());
        });
    co_await resetting;
    if (Updates* updates = app.try_global<Updates>()) updates->harness_feed.reset();
    refresh_window(call.app, service.window);
    co_return StepOutcome::done();
}

// The text of an optional value as the mismatches write it: Some("...") or None.
template <class T>
std::string shown(const std::optional<T>& value) {
    return core::debug_form(value);
}

StepOutcome expect_update(StepCall& call, const UpdateService& service) {
    const ScriptStep step(&call.step);
    const core::UpdateSnapshot snapshot = service.updater->snapshot();
    ScriptAccess<UpdateWindowState> window = update_script_window(
        call.app, service.window, [&](kelv::Window&, kelv::App& app) { return update_window_state(app, snapshot); });
    if (!window) return StepOutcome::failed(window.error());
    const std::string phase = phase_name(snapshot.phase);
    const bool required = snapshot.policy.policy && snapshot.build < snapshot.policy.policy->min_supported_build;
    const bool open = window->texts.has_value();
    const std::optional<std::string> title = open ? std::optional(window->texts->title) : std::nullopt;
    const std::optional<std::string> status = open ? window->texts->status : std::nullopt;
    const core::Release* latest = !snapshot.releases.empty() ? &snapshot.releases.front()
                                  : snapshot.candidate      ? &*snapshot.candidate
                                                            : nullptr;
    const std::optional<std::uint64_t> release_build = latest ? std::optional(latest->build) : std::nullopt;

    std::vector<std::string> differences;
    if (const std::optional<std::string> expected = step.text_arg("phase"); expected && *expected != phase)
        differences.push_back(fmt::format("단계 {}, 기대 {}", phase, *expected));
    if (const std::optional<bool> expected = step.flag_arg("required"); expected && *expected != required)
        differences.push_back(fmt::format("필수 {}", required));
    if (const std::optional<bool> expected = step.flag_arg("blocking"); expected && *expected != window->blocking)
        differences.push_back(fmt::format("차단 {}", window->blocking));
    if (const std::optional<bool> expected = step.flag_arg("window"); expected && *expected != open)
        differences.push_back(fmt::format("창 {}", open));
    if (const std::optional<std::string> expected = step.text_arg("title"); expected && title != *expected)
        differences.push_back("제목 " + shown(title));
    if (const std::optional<std::string> part = step.text_arg("status_contains");
        part && (!status || status->find(*part) == std::string::npos))
        differences.push_back("상태 " + shown(status));
    if (const std::optional<std::string> part = step.text_arg("notes_contains");
        part && (!snapshot.notes || snapshot.notes->find(*part) == std::string::npos))
        differences.push_back("노트 " + shown(snapshot.notes));
    if (const std::optional<std::uint64_t> expected = step.count_arg("release_build");
        expected && release_build != *expected)
        differences.push_back("릴리스 " + shown(release_build));
    if (const std::optional<bool> expected = step.flag_arg("prefs_auto_check");
        expected && *expected != snapshot.prefs.auto_check)
        differences.push_back(fmt::format("자동 확인 {}", snapshot.prefs.auto_check));
    if (!differences.empty()) return StepOutcome::failed(fmt::format("{}", fmt::join(differences, ", ")));
    return StepOutcome::done(fmt::format("{} 필수 {} 창 {}", phase, required, open));
}

} // namespace

kelv::Task<StepOutcome> run_update_step(StepCall call) {
    ScriptAccess<UpdateService> service = update_service(call);
    if (!service) co_return StepOutcome::failed(service.error());
    using UpdateOp = kelv::Task<StepOutcome> (*)(StepCall, UpdateService);
    static constexpr std::pair<std::string_view, UpdateOp> awaited[] = {
        {"update_fixture", run_fixture}, {"update_open", run_open},     {"update_check", run_check},
        {"update_download", run_download}, {"update_policy", run_policy}, {"update_prefs", run_prefs},
        {"update_reset", run_reset},
    };
    for (const auto& row : awaited) {
        if (call.op != row.first) continue;
        kelv::Task<StepOutcome> step = row.second(std::move(call), std::move(*service));
        co_return co_await step;
    }
    if (call.op == "update_close") {
        (void)with_script_app(call.app, [](kelv::App& app) { close_update_window(app); });
        co_return StepOutcome::done();
    }
    if (call.op == "expect_update") co_return expect_update(call, *service);
    co_return StepOutcome::failed(unknown_step_text(call.op));
}

} // namespace vorna::ui
