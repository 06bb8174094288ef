#include "ui/script/item_ops.h"

#include <array>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "core/path/path.h"
#include "core/stores/folder_colors.h"
#include "platform/app_env/shared_stores.h"
#include "platform/desktop/cloud_provider.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/info_panel/info_panel_view.h"
#include "ui/script/check_forms.h"
#include "ui/script/check_support.h"
#include "ui/script/item_state_checks.h"
#include "ui/script/script_access.h"
#include "ui/script/script_path_guard.h"
#include "ui/script/view_step.h"
#include "ui/script/wait_steps.h"
#include "ui/explorer/effects.h"
#include "ui/shelf/file_shelf.h"

namespace vorna::ui {

namespace {

struct NamedLevel {
    std::string_view name;
    std::string_view detail;
};
constexpr std::array<NamedLevel, 3> permission_classes = {{{"owner", "Owner"}, {"group", "Group"}, {"others", "Others"}}};
constexpr std::array<NamedLevel, 3> access_levels = {
    {{"read_write", "ReadWrite"}, {"read_only", "ReadOnly"}, {"none", "None"}}};

std::optional<std::size_t> index_named(std::span<const NamedLevel> table, const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    for (std::size_t at = 0; at < table.size(); ++at) {
        if (table[at].name == *name) return at;
    }
    return std::nullopt;
}

StepOutcome set_permission(ViewStep& call) {
    const std::optional<std::size_t> access_class = index_named(permission_classes, call.step.text_arg("class"));
    const std::optional<std::size_t> level = index_named(access_levels, call.step.text_arg("access"));
    if (!access_class || !level) return StepOutcome::failed("class 또는 access가 올바르지 않습니다");
    const std::vector<std::string> selection = call.view.screen.active_tab_snapshot();
    if (!selection.empty()) {
        if (auto inside = resolve_script_path(selection.front(), call.root); !inside)
            return StepOutcome::failed(inside.error());
    }
    set_permission(call.view, static_cast<std::uint8_t>(*access_class), static_cast<std::uint8_t>(*level), call.cx);
    return StepOutcome::done(
        fmt::format("{} {}", permission_classes[*access_class].detail, access_levels[*level].detail));
}

StepOutcome folder_color(ViewStep& call) {
    std::optional<std::string> color = call.text("color");
    if (!color) return StepOutcome::failed(missing_color_message());
    std::uint8_t code = no_folder_color;
    if (*color != "default") {
        const std::optional<core::FolderColor> parsed = core::parse_folder_color(*color);
        if (!parsed) return StepOutcome::failed("모르는 색 " + *color);
        code = static_cast<std::uint8_t>(*parsed);
    }
    std::expected<std::string, std::string> colored = color_selected_folder(call.view, code, call.cx);
    if (!colored) return StepOutcome::failed(std::move(colored.error()));
    return StepOutcome::done(std::move(*colored));
}

StepOutcome measure_folder(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::optional<core::Entry> entry = find_entry_by_name(call.view, *name);
    if (!entry) return StepOutcome::failed(not_in_list_text(*name));
    if (!entry->is_file) request_folder_size(call.view, entry->path, entry->modified, call.cx);
    return StepOutcome::done(std::move(*name));
}

StepOutcome shelf_pick(ViewStep& call) {
    const std::vector<std::string> names = call.step.path_list_arg("names", call.root);
    for (const std::string& name : names) {
        const auto found = std::ranges::find(call.view.shelf_files, std::string_view(name), core::path_file_name);
        if (found == call.view.shelf_files.end()) {
            call.cx.notify();
            return StepOutcome::failed(fmt::format("보관함에 {}이(가) 없습니다", name));
        }
        call.view.shelf->shelf_selection.insert(*found);
    }
    call.cx.notify();
    return StepOutcome::done(script_list_form(names));
}

// A move empties the shelf items' places; what is copied only is read.
StepOutcome shelf_transfer(ViewStep& call) {
    std::string mode = call.step.text_arg("mode").value_or("copy");
    const bool move = mode == "move";
    if (std::optional<std::string> destination = shelf_destination(call.view)) {
        if (auto inside = resolve_script_path(*destination, call.root); !inside) return StepOutcome::failed(inside.error());
    }
    if (move) {
        for (const std::string& path : call.view.shelf->shelf_selection) {
            if (auto inside = resolve_script_path(path, call.root); !inside) return StepOutcome::failed(inside.error());
        }
    }
    if (!shelf_transfer_selected(call.view, move, call.cx))
        return StepOutcome::failed("옮길 보관함 항목이 없거나 대상 폴더가 없습니다");
    return StepOutcome::done(std::move(mode));
}

StepOutcome shelf_remove(ViewStep& call) {
    remove_shelf_selection(call.view, call.cx);
    return StepOutcome::done();
}

// Every read starts afresh under the new service.
StepOutcome cloud_fake(ViewStep& call) {
    auto cloud = std::make_shared<ScriptCloud>();
    platform::install_cloud_provider(cloud);
    call.view.info_panel.update(call.cx, [](InfoPanelView& panel, InfoPanelView::Cx&) {
        panel.follow_cloud_provider();
        panel.cloud.reset();
    });
    std::uint64_t marked = 0;
    for (const auto& [key, status] : {std::pair{"offline", core::CloudStatus::offline},
                                      std::pair{"local", core::CloudStatus::local}}) {
        for (const std::string& name : call.step.path_list_arg(key, call.root)) {
            const std::optional<core::Entry> entry = find_entry_by_name(call.view, name);
            if (!entry) return StepOutcome::failed(not_in_list_text(name));
            cloud->mark(entry->path, status);
            ++marked;
        }
    }
    cloud->set_failing(call.step.is_true("fail"));
    cloud->set_stall(call.step.text_arg("stall"));
    call.cx.notify();
    return StepOutcome::done(fmt::format("iCloud 시험 항목 {}개", marked));
}

StepOutcome cloud_download(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::optional<core::Entry> entry = find_entry_by_name(call.view, *name);
    if (!entry) return StepOutcome::failed(not_in_list_text(*name));
    if (script_cloud_status_name(call.view, call.cx.app(), entry->path) != "offline")
        return StepOutcome::failed(fmt::format("{}은(는) 내려받을 수 있는 온라인 전용 항목이 아닙니다", *name));
    call.view.info_panel.update(call.cx, [&](InfoPanelView& panel, InfoPanelView::Cx& panel_cx) {
        panel.download_cloud_item(entry->path, panel_cx);
    });
    return StepOutcome::done(std::move(*name));
}

// The tags of the path in the app's own index; no names removes its entry.
StepOutcome index_tags(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed("path가 없습니다");
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    const std::vector<std::string> names = call.step.path_list_arg("names", call.root);
    auto store = platform::load_tag_store();
    if (!store) return StepOutcome::failed("앱 태그 색인에 쓰지 못했습니다: " + store.error().display_text());
    const std::expected<void, core::StoreError> written =
        names.empty() ? store->remove_path(*path) : store->set_tags(*path, names);
    if (!written) return StepOutcome::failed("앱 태그 색인에 쓰지 못했습니다: " + written.error().display_text());
    return StepOutcome::done(fmt::format("{} {}", *path, script_list_form(names)));
}

StepOutcome record_recent(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed("path가 없습니다");
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    record_recent(call.view, *path);
    return StepOutcome::done(std::move(*path));
}

constexpr ViewOpRow item_ops[] = {
    {"index_tags", index_tags},         {"record_recent", record_recent},
    {"set_permission", set_permission}, {"folder_color", folder_color}, {"measure_folder", measure_folder},
    {"shelf_pick", shelf_pick},         {"shelf_transfer", shelf_transfer}, {"shelf_remove", shelf_remove},
    {"cloud_fake", cloud_fake},         {"cloud_download", cloud_download},
};

constexpr ScriptDuration cloud_wait_period{100};
constexpr ScriptDuration cloud_wait_timeout{10'000};

} // namespace

void ScriptCloud::mark(const std::string& path, core::CloudStatus status) {
    std::lock_guard lock(mutex_);
    items_.insert_or_assign(path, status);
}

void ScriptCloud::set_failing(bool fail) {
    std::lock_guard lock(mutex_);
    fail_ = fail;
}

void ScriptCloud::set_stall(std::optional<std::string> reason) {
    std::lock_guard lock(mutex_);
    stall_ = std::move(reason);
}

bool ScriptCloud::handles(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return items_.contains(path);
}

core::CloudStatus ScriptCloud::status(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(path);
    return found == items_.end() ? core::CloudStatus::none : found->second;
}

std::expected<void, base::OsError> ScriptCloud::download(std::string_view path) const {
    std::lock_guard lock(mutex_);
    if (fail_) return std::unexpected(base::OsError::os(EIO));
    const auto found = items_.find(path);
    if (found == items_.end()) return std::unexpected(base::OsError::os(ENOENT));
    if (!stall_) found->second = core::CloudStatus::local;
    return {};
}

std::optional<std::string> ScriptCloud::download_error(std::string_view) const {
    std::lock_guard lock(mutex_);
    return stall_;
}

StepOutcome item_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                       kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(item_ops, op, {view, step, root, window, cx});
}

kelv::Task<StepOutcome> run_wait_cloud_step(StepCall call) {
    const ScriptStep step(&call.step);
    std::optional<std::string> name = step.path_arg("name", call.root);
    if (!name) co_return StepOutcome::failed("name이 없습니다");
    std::optional<std::string> state = step.text_arg("state");
    if (!state) co_return StepOutcome::failed("state가 없습니다");
    const std::optional<std::uint64_t> limit = step.count_arg("timeout_ms");
    const ScriptDuration timeout = limit ? ScriptDuration(static_cast<ScriptDuration::rep>(*limit)) : cloud_wait_timeout;
    kelv::Task<StepOutcome> wait = poll_script_wait(
        call.app, cloud_wait_period, timeout,
        [app = call.app, view = call.view, name = *name, state = *state](ScriptDuration elapsed) mutable -> WaitProbe {
            ScriptAccess<WaitProbe> probe = update_script_view(app, view, [&](ExplorerView& v, ExplorerView::Cx& cx) -> WaitProbe {
                const std::optional<core::Entry> entry = find_entry_by_name(v, name);
                if (!entry) return StepOutcome::failed(not_in_list_text(name));
                v.info_panel.update(cx, [&](InfoPanelView& panel, InfoPanelView::Cx& panel_cx) {
                    panel.follow_cloud_provider();
                    panel.refresh_cloud_status(entry->path, panel_cx);
                });
                const std::string actual = script_cloud_status_name(v, cx.app(), entry->path);
                if (actual == state) return StepOutcome::done(fmt::format("{} {} {}ms", name, actual, elapsed.count()));
                return wait_on(fmt::format("{} iCloud 상태 {} != {}", name, actual, state));
            });
            if (!probe) return StepOutcome::failed(probe.error());
            return std::move(*probe);
        });
    co_return co_await wait;
}

} // namespace vorna::ui
