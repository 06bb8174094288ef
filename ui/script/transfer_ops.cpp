#include "ui/script/transfer_ops.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "platform/probes/path_inside.h"
#include "ui/script/check_forms.h"
#include "ui/script/script_path_guard.h"
#include "ui/script/script_transfer_rows.h"
#include "ui/script/view_step.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/transfers_sheet.h"
#include "ui/storage/storage_view.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/background_tasks.h"

namespace vorna::ui {

namespace {

constexpr std::string_view no_name = "name이 없습니다";

StepOutcome go_to(ViewStep& call) {
    std::optional<std::string> where = call.text("where");
    if (!where) return StepOutcome::failed("where가 없습니다");
    core::Location location;
    if (*where == "trash") {
        location.place = core::Location::Trash{};
    } else if (*where == "recent") {
        location.place = core::Location::Recent{};
    } else if (*where == "shared") {
        location.place = core::Location::Shared{};
    } else {
        location.place = core::Location::Folder{*where};
    }
    call.view.dispatch({core::ScreenCommand::Navigate{std::move(location)}}, call.cx);
    return StepOutcome::done(std::move(*where));
}

// The storage view measures the focused pane's folder; another place starts nothing.
StepOutcome storage(ViewStep& call) {
    ExplorerView& view = call.view;
    const bool open = call.step.flag_arg("open").value_or(true);
    view.storage_view = open;
    const std::optional<std::string> folder = storage_view_folder(view, view.focused_pane(false));
    if (open && folder) {
        view.storage.update(call.cx, [&](StorageView& child, StorageView::Cx& child_cx) {
            child.start_scan(*folder, child_cx);
        });
    }
    call.cx.notify();
    return StepOutcome::done(std::string(script_flag_form(open)));
}

StepOutcome transfers_sheet(ViewStep& call) {
    if (call.step.flag_arg("open") == false) {
        close_sheet(call.view, call.cx);
    } else {
        open_sheet(call.view, Sheet{sheet::Transfers{}}, call.cx);
    }
    return StepOutcome::done();
}

// The move takes the window's cut or copied items into the focused folder.
StepOutcome move_here(ViewStep& call) {
    if (std::optional<std::string> folder = call.view.focused_folder()) {
        if (auto inside = resolve_script_path(*folder, call.root); !inside) return StepOutcome::failed(inside.error());
    }
    if (const std::optional<core::ClipboardList>& held = call.view.screen.clipboard) {
        for (const std::string& path : held->paths) {
            if (auto inside = resolve_script_path(path, call.root); !inside) return StepOutcome::failed(inside.error());
        }
    }
    move_here(call.view, call.cx);
    return StepOutcome::done();
}

StepOutcome transfer_pause(ViewStep& call) {
    const bool paused = call.step.flag_arg("paused").value_or(true);
    call.view.hub->set_paused(call.cx.app(), paused);
    return StepOutcome::done(std::string(script_flag_form(paused)));
}

constexpr std::array<std::pair<std::string_view, core::ConflictChoice>, 3> conflict_policies = {{
    {"fail", core::ConflictChoice::None},
    {"keep_both", core::ConflictChoice::KeepBoth},
    {"skip", core::ConflictChoice::Skip},
}};

StepOutcome transfer_enqueue(ViewStep& call) {
    std::vector<std::string> sources;
    if (const core::json::JsonValue* paths = call.step.member("paths"); paths != nullptr && paths->is_array())
        sources = json_expanded_string_list(paths->as_array(), call.root);
    std::optional<std::string> destination = call.text("destination");
    if (!destination) return StepOutcome::failed("destination이 없습니다");
    const bool moving = call.step.flag_arg("moving").value_or(false);
    const std::string conflict = call.step.text_arg("conflict").value_or("fail");
    const auto policy = std::ranges::find(conflict_policies, std::string_view(conflict),
                                          &std::pair<std::string_view, core::ConflictChoice>::first);
    if (policy == conflict_policies.end()) return StepOutcome::failed("모르는 conflict " + conflict);
    // The row runs later by path: it carries the folder as checked here and
    // fails when that path no longer names it.
    std::optional<platform::CheckedFolder> checked = platform::check_folder_inside(*destination, call.root);
    if (!checked) return StepOutcome::failed(outside_root_text(*destination));
    // A move empties its sources: they are the run's to change only inside its folder.
    if (moving) {
        for (const std::string& source : sources) {
            if (auto inside = resolve_script_path(source, call.root); !inside)
                return StepOutcome::failed(inside.error());
        }
    }
    const std::size_t count = sources.size();
    queue_transfer(call.view, {.kind = moving ? core::OperationKind::Move : core::OperationKind::Copy,
                               .conflict = policy->second,
                               .items = std::move(sources),
                               .destination = std::move(*destination)},
                              call.cx, std::move(checked));
    return StepOutcome::done(fmt::format("{}개", count));
}

// The row's id, or the step's failure; the snapshot is gone before the hub is called.
std::expected<std::uint64_t, StepOutcome> named_row(ViewStep& call, std::string& name) {
    std::optional<std::string> given = call.text("name");
    if (!given) return std::unexpected(StepOutcome::failed(std::string(no_name)));
    name = std::move(*given);
    const std::optional<core::RowsSnapshot> rows = script_transfer_rows(call.view);
    const std::optional<std::uint64_t> id = rows ? find_transfer_row(*rows, name) : std::nullopt;
    if (!id) return std::unexpected(StepOutcome::failed(transfer_not_queued_text(name)));
    return *id;
}

StepOutcome transfer_cancel(ViewStep& call) {
    std::string name;
    const auto id = named_row(call, name);
    if (!id) return id.error();
    call.view.hub->cancel_queued(call.cx.app(), *id);
    return StepOutcome::done(std::move(name));
}

StepOutcome transfer_prioritize(ViewStep& call) {
    std::string name;
    const auto id = named_row(call, name);
    if (!id) return id.error();
    call.view.hub->move_to_front(call.cx.app(), *id);
    return StepOutcome::done(std::move(name));
}

constexpr std::array<std::pair<std::string_view, core::ConflictAnswer>, 3> conflict_answers = {{
    {"keep_both", core::ConflictAnswer::KeepBoth},
    {"skip", core::ConflictAnswer::Skip},
    {"cancel", core::ConflictAnswer::Cancel},
}};

StepOutcome transfer_resolve(ViewStep& call) {
    std::string name;
    const auto id = named_row(call, name);
    if (!id) return id.error();
    const std::string choice = call.step.text_arg("choice").value_or("");
    const auto answer = std::ranges::find(conflict_answers, std::string_view(choice),
                                          &std::pair<std::string_view, core::ConflictAnswer>::first);
    if (answer == conflict_answers.end()) return StepOutcome::failed("choice는 keep_both, skip, cancel 중 하나입니다");
    if (std::optional<std::string_view> refused = call.view.hub->resolve_conflict(call.cx.app(), *id, answer->second))
        return StepOutcome::failed(std::string(*refused));
    return StepOutcome::done(std::move(name));
}

constexpr ViewOpRow transfer_ops[] = {
    {"goto", go_to},
    {"storage", storage},
    {"transfers", transfers_sheet},
    {"move_here", move_here},
    {"transfer_pause", transfer_pause},
    {"transfer_enqueue", transfer_enqueue},
    {"transfer_cancel", transfer_cancel},
    {"transfer_prioritize", transfer_prioritize},
    {"transfer_resolve", transfer_resolve},
};

} // namespace

StepOutcome transfer_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                           kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(transfer_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
