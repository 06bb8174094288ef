// The recovery steps of a scripted run: "recovery_stage" leaves an
// interrupted transfer behind (a journal record and a staged copy in a work
// folder), "recover" undoes what a journal holds and keeps the report as the
// window's last recovery. Both reach the journal through the folder they
// checked: it is opened once, without following a link in its place, and
// checked again where the descriptor leads; and the recovery acts only on
// paths inside the run's root folder.
#pragma once

#include <string>
#include <string_view>

#include "core/transfer/recovery_run.h"
#include "ui/script/op_executor.h"

namespace vorna::ui {

// "recover" and "recovery_stage"; not_mine for any other name.
StepOutcome recovery_op_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                           kelv::Window& window, ExplorerView::Cx& cx);

// Whether the run's path guard accepts the path (its bytes read as UTF-8,
// invalid sequences replaced); never fails.
bool script_path_inside(std::string_view path, std::string_view root);

// What the recovery may touch in a scripted run: the root folder and below.
class ScriptPathPolicy final : public core::PathPolicy {
  public:
    explicit ScriptPathPolicy(std::string root) : root_(std::move(root)) {}
    bool allows(std::string_view path) const override { return script_path_inside(path, root_); }

  private:
    std::string root_;
};

struct ScriptedRecovery {
    std::string source, folder, name, journal;
    bool moving = false;
    bool verified = false;
};
// The interrupted transfer of `source` into `folder` under `name`: done
// with the name, or the step's failure.
StepOutcome stage_scripted_recovery(const core::LocalFileSystem& fs, const ScriptedRecovery& stage,
                                    std::string_view root);

// "완료 {n}, 보류 {n}, 남은 원본 {n}, 확인 필요 {n}, 권한 실패 {n}, 거부 {n}".
std::string recovery_summary_text(const core::RecoveryReport& report);

} // namespace vorna::ui
