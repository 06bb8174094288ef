#include "ui/script/recovery_ops.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/path/path.h"
#include "core/transfer/journal_store.h"
#include "core/transfer/recovery_guard.h"
#include "platform/probes/fixture_files.h"
#include "ui/script/script_path_guard.h"
#include "ui/script/view_step.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

namespace {

std::string not_staged(std::string_view error) {
    return fmt::format("복구 상태를 만들지 못했습니다: {}", error);
}

std::string outside_text(std::string_view path) {
    return fmt::format("{}은(는) 시나리오 폴더 밖입니다", path);
}

// The journal's folder is checked again where its descriptor leads, so
// that nothing put in its place after the path's check is used.
bool leads_inside(const base::UniqueFd& folder, std::string_view root) {
    return resolve_script_path(core::descriptor_path(folder), root).has_value();
}

StepOutcome recover(ViewStep& call) {
    std::optional<std::string> journal = call.text("journal");
    if (!journal) return StepOutcome::failed("journal이 없습니다");
    if (auto inside = resolve_script_path(*journal, call.root); !inside) return StepOutcome::failed(inside.error());
    // A journal folder that cannot be opened holds nothing to undo.
    core::RecoveryReport report;
    if (auto folder = core::open_journal_folder(*journal)) {
        if (!leads_inside(*folder, call.root)) return StepOutcome::failed(outside_text(*journal));
        report = core::recover_interrupted_transfers(*call.view.services.fs,
                                                     core::JournalStore::at_folder(std::move(*folder)),
                                                     ScriptPathPolicy(std::string(call.root)));
    }
    std::string summary = recovery_summary_text(report);
    call.view.effects->recovery_summary = std::move(report);
    call.cx.notify();
    return StepOutcome::done(std::move(summary));
}

StepOutcome stage(ViewStep& call) {
    std::optional<std::string> source = call.text("source");
    std::optional<std::string> folder = call.text("folder");
    std::optional<std::string> name = call.text("name");
    std::optional<std::string> journal = call.text("journal");
    if (!source || !folder || !name || !journal) return StepOutcome::failed("source, folder, name, journal이 필요합니다");
    return stage_scripted_recovery(*call.view.services.fs,
                                   {.source = std::move(*source),
                                    .folder = std::move(*folder),
                                    .name = std::move(*name),
                                    .journal = std::move(*journal),
                                    .moving = call.step.flag_arg("moving").value_or(false),
                                    .verified = call.step.flag_arg("verified").value_or(false)},
                                   call.root);
}

constexpr ViewOpRow recovery_ops[] = {
    {"recover", recover},
    {"recovery_stage", stage},
};

} // namespace

bool script_path_inside(std::string_view path, std::string_view root) {
    return resolve_script_path(base::utf8_lossy(path), root).has_value();
}

std::string recovery_summary_text(const core::RecoveryReport& report) {
    return fmt::format("완료 {}, 보류 {}, 남은 원본 {}, 확인 필요 {}, 권한 실패 {}, 거부 {}", report.finished.size(),
                       report.held_count(), report.originals_left.size(), report.move_unconfirmed.size(),
                       report.access_failed.size(), report.untrusted);
}

StepOutcome stage_scripted_recovery(const core::LocalFileSystem& fs, const ScriptedRecovery& stage,
                                    std::string_view root) {
    for (const std::string* path : {&stage.source, &stage.folder, &stage.journal}) {
        if (auto inside = resolve_script_path(*path, root); !inside) return StepOutcome::failed(inside.error());
    }
    if (auto made = platform::make_folder_tree(stage.journal); !made)
        return StepOutcome::failed(not_staged(made.error().display_text()));
    auto folder = core::open_journal_folder(stage.journal);
    if (!folder) return StepOutcome::failed(not_staged(folder.error().display_text()));
    if (!leads_inside(*folder, root)) return StepOutcome::failed(outside_text(stage.journal));
    auto journal = std::make_shared<const core::JournalStore>(core::JournalStore::at_folder(std::move(*folder)));
    auto guard = core::RecoveryGuard::begin(fs, journal, stage.source, stage.folder, stage.name, stage.moving, std::nullopt);
    if (!guard) return StepOutcome::failed(not_staged(guard.error().display_text()));

    // The staged copy lies directly inside a work folder directly inside the folder.
    const std::string staged = guard->staged_path();
    if (auto inside = resolve_script_path(staged, root); !inside) return StepOutcome::failed(inside.error());
    const std::optional<std::string> work = core::path_parent(staged);
    const std::optional<std::string> holder = work ? core::path_parent(*work) : std::nullopt;
    if (!holder || core::normalize_path(*holder) != core::normalize_path(stage.folder))
        return StepOutcome::failed(fmt::format("{}은(는) 작업 폴더 바로 안이 아닙니다", staged));

    const auto kind = fs.item_kind(stage.source);
    if (!kind) return StepOutcome::failed(not_staged(kind.error().display_text()));
    if (*kind != core::FsItemKind::File) return StepOutcome::failed(not_staged(core::FsError::os(EISDIR).display_text()));
    if (auto copied = fs.copy_tree(stage.source, staged, core::CopyFlush::later_by_kernel); !copied)
        return StepOutcome::failed(not_staged(copied.error().display_text()));
    if (stage.verified) {
        if (auto recorded = guard->record_payload(); !recorded)
            return StepOutcome::failed(not_staged(recorded.error().display_text()));
    }
    // Dropped unpublished: the record and the staged copy stay for a recovery.
    return StepOutcome::done(stage.name);
}

StepOutcome recovery_op_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                           kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(recovery_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
