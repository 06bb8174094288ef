#include "ui/script/wait_steps.h"

#include <fmt/format.h>

#include "core/entry/file_kind.h"
#include "core/menus/context_command.h"
#include "core/transfers/transfer_hub.h"
#include "platform/core_os/item_status.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/listing/app_icons.h"
#include "ui/listing/thumbnail_workers.h"
#include "ui/script/expect_dispatch.h"
#include "ui/script/folder_lookup.h"
#include "ui/script/item_state_checks.h"
#include "ui/script/script_access.h"
#include "ui/script/script_transfer_rows.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/storage/storage_view.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

namespace {

constexpr ScriptDuration wait_period{100};
constexpr ScriptDuration list_missing_period{400};
constexpr float wait_icon_size = 18.0F;

std::string ms(ScriptDuration elapsed) {
    return fmt::format("{}ms", elapsed.count());
}

ScriptDuration timeout_of(const StepCall& call, ScriptDuration fallback = wait_default_timeout) {
    const std::optional<std::uint64_t> count = ScriptStep(&call.step).count_arg("timeout_ms");
    return count ? ScriptDuration(static_cast<ScriptDuration::rep>(*count)) : fallback;
}

std::optional<std::string> name_of(const StepCall& call, std::string_view key) {
    return ScriptStep(&call.step).path_arg(key, call.root);
}

// A probe on the view; "entity released" once it is gone.
template <class F>
std::function<WaitProbe(ScriptDuration)> view_probe(const StepCall& call, F probe) {
    return [app = call.app, view = call.view, probe = std::move(probe)](ScriptDuration elapsed) mutable -> WaitProbe {
        ScriptAccess<WaitProbe> found = update_script_view(
            app, view, [&](ExplorerView& v, ExplorerView::Cx& cx) -> WaitProbe { return probe(v, cx, elapsed); });
        if (!found) return StepOutcome::failed(found.error());
        return std::move(*found);
    };
}

// The row's picture, asked for at the listing's size: an answer that is
// not ready yet queues it for the workers.
kelv::Task<StepOutcome> wait_for_row_picture(StepCall call, bool app_icon) {
    std::optional<std::string> name = name_of(call, "name");
    if (!name) co_return StepOutcome::failed(std::string(wait_text::no_name));
    const std::string timed_out = app_icon ? fmt::format("{} 앱 아이콘이 준비되지 않았습니다", *name)
                                           : fmt::format("{} 썸네일이 준비되지 않았습니다", *name);
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, wait_period, timeout_of(call),
        view_probe(call, [name = *name, timed_out, app_icon](ExplorerView& view, ExplorerView::Cx&,
                                                             ScriptDuration elapsed) -> WaitProbe {
            const std::optional<core::Entry> found = find_entry_by_name(view, name);
            if (!found) return StepOutcome::failed(not_in_list_text(name));
            const core::Entry& entry = *found;
            bool ready = false;
            if (app_icon) {
                if (!has_app_icon(entry)) return StepOutcome::failed(fmt::format("{}은(는) 앱 항목이 아닙니다", name));
                ready = request_app_icon(entry, wait_icon_size) != nullptr;
            } else {
                if (core::preview_kind_for_name(name) == core::PreviewKind::None)
                    return StepOutcome::failed(fmt::format("{}은(는) 썸네일 대상이 아닙니다", name));
                ready = request_thumbnail(entry.path, entry.name(), entry.modified, wait_icon_size) != nullptr;
            }
            if (!ready) return wait_on(timed_out);
            return StepOutcome::done(fmt::format("{} {}", name, ms(elapsed)));
        }));
    co_return co_await wait;
}

kelv::Task<StepOutcome> wait_for_path(StepCall call, bool present) {
    std::optional<std::string> path = name_of(call, "path");
    if (!path) co_return StepOutcome::failed(std::string(wait_text::no_path));
    const std::string timed_out = present ? fmt::format("{}이(가) 생기지 않았습니다", *path)
                                          : fmt::format("{}이(가) 없어지지 않았습니다", *path);
    kelv::Task<StepOutcome> wait =
        poll_script_wait(call.app, wait_period, timeout_of(call), [path = *path, present, timed_out](ScriptDuration elapsed) {
            const bool there = present ? platform::followed_item_status(path).has_value()
                                       : !platform::followed_item_missing(path);
            if (there != present) return wait_on(timed_out);
            return WaitProbe(StepOutcome::done(fmt::format("{} {}", path, ms(elapsed))));
        });
    co_return co_await wait;
}

std::size_t open_rows_of(const ExplorerView& view) {
    const std::optional<core::RowsSnapshot> rows = script_transfer_rows(view);
    return rows ? open_transfer_rows(*rows) : 0;
}

} // namespace

kelv::Task<StepOutcome> poll_script_wait(kelv::AsyncApp app, ScriptDuration period, ScriptDuration timeout,
                                         std::function<WaitProbe(ScriptDuration elapsed)> probe) {
    ScriptDuration elapsed{0};
    for (;;) {
        WaitProbe answer = probe(elapsed);
        if (auto* outcome = std::get_if<StepOutcome>(&answer)) co_return std::move(*outcome);
        if (elapsed >= timeout) co_return StepOutcome::failed(std::move(std::get<std::string>(answer)));
        co_await app.timer(period);
        elapsed += period;
    }
}

kelv::Task<StepOutcome> run_wait_thumbnail_step(StepCall call) {
    kelv::Task<StepOutcome> wait = wait_for_row_picture(std::move(call), false);
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_wait_app_icon_step(StepCall call) {
    kelv::Task<StepOutcome> wait = wait_for_row_picture(std::move(call), true);
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_wait_exists_step(StepCall call) {
    kelv::Task<StepOutcome> wait = wait_for_path(std::move(call), true);
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_wait_missing_step(StepCall call) {
    kelv::Task<StepOutcome> wait = wait_for_path(std::move(call), false);
    co_return co_await wait;
}

// Each look is preceded by a reload and one period, so the first comes at 400 ms.
kelv::Task<StepOutcome> run_wait_list_missing_step(StepCall call) {
    std::optional<std::string> name = name_of(call, "name");
    if (!name) co_return StepOutcome::failed(std::string(wait_text::no_name));
    const ScriptDuration timeout = timeout_of(call);
    const std::string timed_out = fmt::format("목록에서 {}이(가) 없어지지 않았습니다", *name);
    ScriptDuration elapsed{0};
    for (;;) {
        ScriptAccess<void> reloaded =
            update_script_view(call.app, call.view, [](ExplorerView& v, ExplorerView::Cx& cx) {
                run_context_command(v, core::ContextCommand(core::ContextCommand::Reload),
                                    ContextMenuTarget::Background, cx);
            });
        if (!reloaded) co_return StepOutcome::failed(reloaded.error());
        co_await call.app.timer(list_missing_period);
        elapsed += list_missing_period;
        ScriptAccess<bool> listed = update_script_view(call.app, call.view, [&](ExplorerView& v, ExplorerView::Cx&) {
            const core::PaneSnapshot pane = v.focused_pane(false);
            if (pane.waiting || pane.loading || pane.error) return true; // not read: not yet
            const std::vector<std::string> names = focused_list_names(v);
            return std::ranges::find(names, *name) != names.end();
        });
        if (!listed) co_return StepOutcome::failed(listed.error());
        if (!*listed) co_return StepOutcome::done(fmt::format("{} {}", *name, ms(elapsed)));
        if (elapsed >= timeout) co_return StepOutcome::failed(timed_out);
    }
}

kelv::Task<StepOutcome> run_wait_volumes_step(StepCall call) {
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, wait_period, timeout_of(call),
        view_probe(call, [](ExplorerView& view, ExplorerView::Cx& cx, ScriptDuration elapsed) -> WaitProbe {
            if (!view.sidebar.read(cx.app()).volumes_read) return wait_on("볼륨 목록을 읽지 못했습니다");
            return StepOutcome::done(ms(elapsed));
        }));
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_wait_storage_step(StepCall call) {
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, wait_period, timeout_of(call),
        view_probe(call, [](ExplorerView& view, ExplorerView::Cx& cx, ScriptDuration elapsed) -> WaitProbe {
            const StorageView& storage = view.storage.read(cx.app());
            if (storage.error) return StepOutcome::failed(*storage.error);
            if (!storage.entries) return wait_on("저장 공간 측정이 끝나지 않았습니다");
            return StepOutcome::done(fmt::format("항목 {}개 {}", storage.entries->size(), ms(elapsed)));
        }));
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_wait_jobs_step(StepCall call) {
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, wait_period, timeout_of(call),
        view_probe(call, [](ExplorerView& view, ExplorerView::Cx&, ScriptDuration elapsed) -> WaitProbe {
            const std::uint64_t open = view.effects->running_operations + open_rows_of(view);
            if (open > 0) return wait_on(fmt::format("파일 작업 {}개가 끝나지 않았습니다", open));
            return StepOutcome::done(ms(elapsed));
        }));
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_expand_step(StepCall call) {
    std::optional<std::string> name = name_of(call, "name");
    if (!name) co_return StepOutcome::failed(std::string(wait_text::no_name));
    ScriptAccess<bool> found = update_script_view(call.app, call.view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        const auto folder = entry_path_and_flag_by_name(v, *name);
        if (!folder) return false;
        if (!folder->second) v.dispatch({core::ScreenCommand::ToggleExpanded{folder->first}}, cx);
        return true;
    });
    if (!found) co_return StepOutcome::failed(found.error());
    if (!*found) co_return StepOutcome::failed(fmt::format("목록에 {} 폴더가 없습니다", *name));
    const std::string timed_out = fmt::format("{}이(가) 펼쳐지지 않았습니다", *name);
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, wait_period, timeout_of(call),
        view_probe(call, [name = *name, timed_out](ExplorerView& view, ExplorerView::Cx&, ScriptDuration elapsed) -> WaitProbe {
            const auto folder = entry_path_and_flag_by_name(view, name);
            if (!folder || !folder->second) return wait_on(timed_out);
            return StepOutcome::done(fmt::format("{} {}", name, ms(elapsed)));
        }));
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_wait_transfers_step(StepCall call) {
    const std::string until = ScriptStep(&call.step).text_arg("until").value_or("idle");
    const bool conflict = until == "conflict";
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, wait_period, timeout_of(call),
        view_probe(call, [until, conflict](ExplorerView& view, ExplorerView::Cx&, ScriptDuration elapsed) -> WaitProbe {
            const core::RowsSnapshot rows = script_transfer_rows(view).value_or(core::RowsSnapshot{});
            const std::size_t open = open_transfer_rows(rows);
            const bool held = conflict ? std::ranges::any_of(rows.rows, [](const core::TransferRow& row) {
                return row.state == core::RowState::Waiting;
            })
                                       : open == 0;
            if (held) return StepOutcome::done(fmt::format("{} {}", until, ms(elapsed)));
            if (until == "idle" && rows.paused) return StepOutcome::failed(std::string(wait_text::queue_paused));
            return wait_on(fmt::format("대기열이 {} 상태가 되지 않았습니다 (열린 항목 {}개)", until, open));
        }));
    co_return co_await wait;
}

// A measured size ends the wait, one cut at the count's limits too.
kelv::Task<StepOutcome> run_wait_folder_size_step(StepCall call) {
    std::optional<std::string> name = name_of(call, "name");
    if (!name) co_return StepOutcome::failed(std::string(wait_text::no_name));
    const std::string timed_out = fmt::format("{} 폴더 크기 측정이 끝나지 않았습니다", *name);
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, wait_period, timeout_of(call),
        view_probe(call, [name = *name, timed_out](ExplorerView& view, ExplorerView::Cx&, ScriptDuration elapsed) -> WaitProbe {
            const std::optional<core::Entry> entry = find_entry_by_name(view, name);
            if (!entry) return StepOutcome::failed(not_in_list_text(name));
            const FolderSize* size = measured_folder_size(view, *entry);
            if (size == nullptr) return wait_on(timed_out);
            return StepOutcome::done(fmt::format("{} {}바이트 완료={} {}", name, size->summary.total_bytes,
                                                 size->state == FolderSizeState::complete, ms(elapsed)));
        }));
    co_return co_await wait;
}

} // namespace vorna::ui
