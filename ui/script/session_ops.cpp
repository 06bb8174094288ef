#include "ui/script/session_ops.h"

#include <array>

#include <fmt/format.h>

#include "ui/explorer/parked_sessions.h"
#include "ui/script/view_step.h"
#include "ui/shell/background_tasks.h"
#include "ui/shell/last_window.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

namespace {

constexpr std::array<std::string_view, 5> development_ops = {"panel_kill", "panel_spawn", "panel_check",
                                                             "panel_watch_live", "recover_without_tray"};

std::size_t parked_count(kelv::App& app) {
    const Parked* parked = app.try_global<Parked>();
    return parked == nullptr ? 0 : parked->sessions.size();
}

std::string_view watch_text(ResidentWatch watch) {
    switch (watch) {
    case ResidentWatch::Wait:
        return "Wait";
    case ResidentWatch::Done:
        return "Done";
    case ResidentWatch::Recover:
        break;
    }
    return "Recover";
}

// A session keeps the workspace; the Undo history and the Trash records
// live in the process's hub, which every window shares, so taking a session
// over must leave the view on that same hub.
StepOutcome session_roundtrip(ViewStep& call) {
    ExplorerView& view = call.view;
    kelv::App& app = call.cx.app();
    const std::shared_ptr<SharedHub> hub = view.hub;
    const std::shared_ptr<const core::PlatformTrash> trash = hub ? hub->trash : nullptr;
    const core::TransferHub* undo = hub ? hub->transfers.get() : nullptr;

    Parked::push(app, ParkedSession{view.screen.workspace});
    if (parked_count(app) != 1) return StepOutcome::failed("보관한 세션 수가 1이 아님");

    adopt_session(
        view,
        ParkedSession{core::ExplorerWorkspace::make(core::Location{core::Location::Folder{std::string(call.root)}})},
        call.cx);
    std::optional<ParkedSession> taken = Parked::take_first(app);
    if (!taken) return StepOutcome::failed("보관한 세션을 꺼내지 못함");
    adopt_session(view, std::move(*taken), call.cx);

    if (!view.hub || view.hub->trash != trash) return StepOutcome::failed("휴지통 참조를 이어받지 못함");
    if (view.hub->transfers.get() != undo) return StepOutcome::failed("실행 취소 대기열을 이어받지 못함");
    if (parked_count(app) != 0) return StepOutcome::failed("이어받은 뒤에도 보관한 세션이 남음");
    return StepOutcome::done();
}

// The decision the last window's close takes in the situation the step
// describes; the parked list is left empty on every way out.
StepOutcome last_close_policy(ViewStep& call) {
    kelv::App& app = call.cx.app();
    const ScriptStep& step = call.step;
    const bool parked = step.flag_arg("parked").value_or(true);
    const bool panel_running = step.is_true("panel_running");
    Parked::clear(app);
    if (parked) Parked::push(app, ParkedSession{call.view.screen.workspace});
    const bool sessions_parked = parked_count(app) > 0;
    const bool quits = last_close_quits(step.is_true("forced"), panel_running, sessions_parked);

    std::optional<std::string> failure;
    if (step.member("watch_panel_gone") != nullptr) {
        const ResidentWatch watch = resident_watch_step(sessions_parked, false);
        if (watch != ResidentWatch::Recover)
            failure = fmt::format("패널 종료 뒤 감시 결과 {} != Recover", watch_text(watch));
    }
    if (!failure && step.member("expect_watch_while_running") != nullptr) {
        const ResidentWatch watch = resident_watch_step(sessions_parked, true);
        if (watch != ResidentWatch::Wait) failure = fmt::format("패널 실행 중 감시 결과 {} != Wait", watch_text(watch));
    }
    Parked::clear(app);
    if (failure) return StepOutcome::failed(std::move(*failure));
    const bool expect_quit = step.is_true("expect_quit");
    if (quits != expect_quit)
        return StepOutcome::failed(fmt::format("마지막 창 닫기 종료 {} != {}", quits, expect_quit));
    return StepOutcome::done();
}

} // namespace

StepOutcome session_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx) {
    if (std::ranges::find(development_ops, op) != development_ops.end()) {
        return StepOutcome::failed(fmt::format("{}: 개발 빌드에서만 씁니다", op));
    }
    static constexpr ViewOpRow session_ops[] = {
        {"session_roundtrip", session_roundtrip},
        {"last_close_policy", last_close_policy},
    };
    return run_view_op(session_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
