#include "ui/script/trash_clipboard_ops.h"

#include <algorithm>

#include <fmt/format.h>

#include "ui/explorer/trash_actions.h"
#include "ui/script/script_access.h"
#include "ui/script/script_path_guard.h"
#include "ui/script/view_step.h"
#include "ui/sidebar/place_services.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

namespace {

constexpr std::string_view nothing_selected = "선택한 항목이 없습니다";

std::vector<std::string> selected_paths(const ExplorerView& view) {
    return view.screen.tab_snapshot(view.screen.focused_tab_id());
}

bool deleted_from_root(const std::vector<core::TrashItem>& trash, const std::string& path, std::string_view root) {
    for (const core::TrashItem& item : trash) {
        if (item.path == path) return item.original_path && resolve_script_path(*item.original_path, root);
    }
    return false;
}

// A selected item is the run's when it lies inside the root, or when it is
// a Trash item that was deleted from inside the root.
std::expected<void, std::string> selection_inside_root(const ExplorerView& view, const std::vector<std::string>& paths,
                                                       std::string_view root) {
    std::optional<std::vector<core::TrashItem>> trash;
    for (const std::string& path : paths) {
        auto inside = resolve_script_path(path, root);
        if (inside) continue;
        if (!trash) {
            trash.emplace();
            if (view.services.trash_source) {
                if (auto listed = view.services.trash_source->list()) trash = std::move(*listed);
            }
        }
        if (!deleted_from_root(*trash, path, root)) return inside;
    }
    return {};
}

StepOutcome trash_restore(ViewStep& call) {
    std::vector<std::string> paths = selected_paths(call.view);
    if (paths.empty()) return StepOutcome::failed(std::string(nothing_selected));
    if (auto inside = selection_inside_root(call.view, paths, call.root); !inside)
        return StepOutcome::failed(inside.error());
    const std::size_t count = paths.size();
    restore_from_trash(call.view, std::move(paths), call.cx);
    return StepOutcome::done(fmt::format("{}개", count));
}

StepOutcome trash_purge(ViewStep& call) {
    const std::vector<std::string> paths = selected_paths(call.view);
    if (paths.empty()) return StepOutcome::failed(std::string(nothing_selected));
    if (auto inside = selection_inside_root(call.view, paths, call.root); !inside)
        return StepOutcome::failed(inside.error());
    confirm_delete_permanently(call.view, paths, call.cx);
    return StepOutcome::done(fmt::format("{}개", paths.size()));
}

StepOutcome probe_trash(ViewStep& call) {
    if (!call.view.services.trash_source) return StepOutcome::failed("휴지통을 읽지 못했습니다: 휴지통이 없습니다");
    const auto items = call.view.services.trash_source->list();
    if (!items) return StepOutcome::failed("휴지통을 읽지 못했습니다: " + items.error().display_text());
    return StepOutcome::done(fmt::format("휴지통 {}개", items->size()));
}

StepOutcome try_eject(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed("path가 없습니다");
    const PlaceServices fallback;
    const PlaceServices& places = call.view.services.places ? *call.view.services.places : fallback;
    if (places.can_eject(*path)) return StepOutcome::failed(fmt::format("{}은(는) 꺼낼 수 있는 위치라 시험하지 않습니다", *path));
    const std::expected<void, base::OsError> ejected = places.eject(*path);
    if (ejected) return StepOutcome::failed(fmt::format("{} 꺼내기가 거부되지 않았습니다", *path));
    return StepOutcome::done(ejected.error().display_text());
}

constexpr ViewOpRow trash_ops[] = {
    {"trash_restore", trash_restore},
    {"trash_purge", trash_purge},
    {"probe_trash", probe_trash},
    {"try_eject", try_eject},
};

} // namespace

StepOutcome trash_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                        kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(trash_ops, op, {view, step, root, window, cx});
}

kelv::Task<StepOutcome> run_os_clipboard_files_step(StepCall call) {
    const ScriptStep step(&call.step);
    core::ClipboardList list{.paths = step.path_list_arg("paths", call.root), .cut = step.is_true("cut")};
    const std::size_t count = list.paths.size();
    // A cut list asks the next paste to move its items away.
    if (list.cut) {
        for (const std::string& path : list.paths) {
            if (auto inside = resolve_script_path(path, call.root); !inside) co_return StepOutcome::failed(inside.error());
        }
    }
    ScriptAccess<std::pair<std::shared_ptr<SharedHub>, std::shared_ptr<const core::FileClipboard>>> found =
        update_script_view(call.app, call.view, [](ExplorerView& v, ExplorerView::Cx&) {
            return std::pair(v.hub, v.services.file_clipboard);
        });
    if (!found) co_return StepOutcome::failed(found.error());
    auto [hub, clipboard] = std::move(*found);
    if (!clipboard) co_return StepOutcome::failed("시스템 클립보드에 쓰지 못했습니다: 파일 클립보드가 없습니다");
    const std::uint64_t number = hub->clipboard_writes.begin();
    kelv::Task<std::expected<void, std::string>> write =
        call.app.background().spawn([hub, clipboard, number, list = std::move(list)] {
            hub->clipboard_writes.wait_turn(number);
            std::expected<void, std::string> written = clipboard->write(list);
            hub->clipboard_writes.finish(number);
            return written;
        });
    const std::expected<void, std::string> written = co_await write;
    if (!written) co_return StepOutcome::failed("시스템 클립보드에 쓰지 못했습니다: " + written.error());
    co_return StepOutcome::done(fmt::format("{}개", count));
}

} // namespace vorna::ui
