#include "ui/script/cleanup_ops.h"

#include <algorithm>

#include <fmt/format.h>

#include "ui/script/check_forms.h"
#include "ui/script/isolation.h"
#include "ui/script/script_trash.h"
#include "ui/script/view_step.h"
#include "ui/sheets/cleanup_sheet.h"

namespace vorna::ui {

namespace {

StepOutcome sheet_not_open() {
    return StepOutcome::failed(std::string(cleanup_ops_text::not_open));
}

StepOutcome cleanup_open(ViewStep& call) {
    const std::string folder = call.view.focused_folder().value_or("");
    const std::optional<core::FileIdentity> identity = folder_identity(folder);
    if (!identity || !made_by_scenario(call.view, *identity)) {
        return StepOutcome::failed(
            fmt::format("{}은(는) 시나리오가 mkdir로 만든 폴더가 아니라 정리를 열 수 없습니다", folder));
    }
    open_cleanup_sheet(call.view, call.cx);
    if (!open_cleanup_session(call.view)) return StepOutcome::failed("정리 시트를 열지 못했습니다");
    return StepOutcome::done();
}

StepOutcome cleanup_select(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::shared_ptr<CleanupSession> session = open_cleanup_session(call.view);
    if (!session) return sheet_not_open();
    // Held: choosing replaces nothing, but the scan's list must outlive the look.
    const std::shared_ptr<const core::CleanupCandidates> found = session->model.scan_result;
    if (!found) return StepOutcome::failed("후보 찾기가 끝나지 않았습니다");
    const std::vector<const core::CleanupCandidate*> named = cleanup_candidates_named(*found, *name);
    if (named.empty()) return StepOutcome::failed(fmt::format("정리 후보에 {}이(가) 없습니다", *name));
    const auto made = std::ranges::find_if(
        named, [&](const core::CleanupCandidate* candidate) { return made_by_scenario(call.view, candidate->identity); });
    if (made == named.end()) {
        return StepOutcome::failed(fmt::format("{} 후보는 시나리오가 만든 폴더가 아니라 고를 수 없습니다", *name));
    }
    choose_cleanup_candidate(*session, **made);
    call.cx.notify();
    return StepOutcome::done(std::move(*name));
}

StepOutcome cleanup_keep(ViewStep& call) {
    const std::shared_ptr<CleanupSession> session = open_cleanup_session(call.view);
    if (!session) return sheet_not_open();
    if (auto isolated = check_current_data_folder(); !isolated) {
        return StepOutcome::failed("cleanup_keep을 거부합니다: " + isolated.error());
    }
    if (auto paths = cleanup_selection_paths(call.view); !paths) return StepOutcome::failed(std::move(paths.error()));
    keep_cleanup_choice(call.view, *session);
    call.cx.notify();
    return StepOutcome::done();
}

StepOutcome cleanup_trash(ViewStep& call) {
    const std::shared_ptr<CleanupSession> session = open_cleanup_session(call.view);
    if (!session) return sheet_not_open();
    const bool confirming = session->model.armed;
    std::expected<std::vector<std::string>, std::string> paths = cleanup_selection_paths(call.view);
    if (!paths) return StepOutcome::failed(std::move(paths.error()));
    const std::optional<core::TrashRun> moving = press_cleanup_trash(call.view, *session, call.cx);
    call.cx.notify();
    if (!confirming || open_cleanup_session(call.view)) return StepOutcome::done();
    // The run's end deletes from the Trash what its steps sent there.
    if (moving) {
        for (const std::string& path : moving->paths) call.view.script_run->script_trashed_paths.push_back(path);
    }
    return StepOutcome::done("휴지통으로 보냄 " + script_list_form(*paths));
}

constexpr ViewOpRow cleanup_ops[] = {
    {"cleanup_open", cleanup_open},
    {"cleanup_select", cleanup_select},
    {"cleanup_keep", cleanup_keep},
    {"cleanup_trash", cleanup_trash},
};

} // namespace

bool made_by_scenario(const ExplorerView& view, const core::FileIdentity& folder) {
    return std::ranges::find(view.script_run->script_made_folders, folder) != view.script_run->script_made_folders.end();
}

std::expected<std::vector<std::string>, std::string> cleanup_selection_paths(const ExplorerView& view) {
    const std::shared_ptr<CleanupSession> session = open_cleanup_session(view);
    if (!session) return std::unexpected(std::string(cleanup_ops_text::not_open));
    std::vector<std::string> paths;
    for (const auto& [position, candidate] : core::cleanup_chosen_items(session->model)) {
        if (!made_by_scenario(view, candidate.identity)) {
            return std::unexpected(
                fmt::format("{}은(는) 시나리오가 만든 항목이 아니라 정리할 수 없습니다", candidate.path));
        }
        paths.push_back(candidate.path);
    }
    return paths;
}

std::vector<const core::CleanupCandidate*> cleanup_candidates_named(const core::CleanupCandidates& candidates,
                                                                   std::string_view name) {
    std::vector<const core::CleanupCandidate*> named;
    for (const core::CleanupCandidate& candidate : candidates) {
        if (candidate.name == name) named.push_back(&candidate);
    }
    return named;
}

StepOutcome cleanup_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(cleanup_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
