#include "ui/script/legacy_import_check.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/migration/import_check.h"
#include "core/migration/import_lines.h"
#include "platform/legacy/legacy_import.h"
#include "ui/script/check_forms.h"
#include "ui/script/view_step.h"

namespace vorna::ui {

namespace {

bool counts_as_imported(const core::Status& status) {
    return std::holds_alternative<core::import_status::Imported>(status) ||
           std::holds_alternative<core::import_status::Saved>(status);
}

// The report's failures first, then the step's own expectations.
StepOutcome check_legacy_import(ViewStep& call) {
    const std::optional<std::filesystem::path>& data_folder = call.view.services.data_folder;
    if (!data_folder) return StepOutcome::failed("데이터 폴더가 없습니다");
    const std::optional<core::Report> report = core::load_legacy_import_report(*data_folder);
    if (!report) {
        const std::string attempt =
            core::read_migration_file(*data_folder / core::attempt_report_path).value_or("");
        return StepOutcome::failed("이전 완료 보고가 없습니다 " + attempt);
    }
    const platform::LegacyImportEnvironment environment = platform::LegacyImportEnvironment::from_process();
    std::optional<core::LegacyData> source;
    if (environment.source && !environment.source->empty()) {
        source = platform::legacy_source_from_folder(*environment.source, environment.home, [](std::string_view) {});
    }
    if (!source) return StepOutcome::failed("원본(VORNA_LEGACY_SOURCE)을 읽을 수 없습니다");
    std::vector<std::string> differing;
    for (const core::ImportCheck& check : core::verify_legacy_import(*source, *report, *data_folder)) {
        if (!check.ok) differing.push_back(fmt::format("{}: {}", core::snapshot_section_name(check.section), check.label));
    }
    if (!differing.empty()) return StepOutcome::failed("원본과 다른 항목 " + script_list_form(differing));

    for (const std::string& name : call.step.string_list_arg("items")) {
        const auto section = core::snapshot_section_from_name(name);
        if (!section) return StepOutcome::failed("모르는 항목 " + name);
        const auto item = std::ranges::find(report->items, *section, &core::ReportItem::item);
        if (item == report->items.end()) return StepOutcome::failed(name + " 상태 none");
        if (!counts_as_imported(item->state)) {
            return StepOutcome::failed(fmt::format("{} 상태 {}", name, core::status_state_name(item->state)));
        }
    }
    const std::vector<std::string>& favorites = call.view.favorite_paths;
    for (const std::string& path : call.step.path_list_arg("favorites", call.root)) {
        const bool shown = std::ranges::any_of(favorites, [&](const std::string& f) { return script_paths_equal(f, path); });
        if (!shown) {
            return StepOutcome::failed(
                fmt::format("사이드바 즐겨찾기에 {}이 없습니다: {}", path, script_list_form(favorites)));
        }
    }
    if (std::optional<std::string> profile = call.step.text_arg("profile")) {
        const std::string_view name = core::shortcut_profile_name(call.view.shortcuts.profile);
        const std::string json_text = fmt::format("\"{}\"", name);
        // The profile's JSON text, or its name alone.
        if (*profile != json_text && *profile != name) {
            return StepOutcome::failed(fmt::format("단축키 프로필 {} != {}", json_text, *profile));
        }
    }
    return StepOutcome::done(fmt::format("{} 항목 확인, {}", report->items.size(), core::join_import_names(*report)));
}

constexpr ViewOpRow legacy_ops[] = {
    {"legacy_import", check_legacy_import},
};

} // namespace

StepOutcome legacy_import_stage(ExplorerView& view, std::string_view op, const ScriptStep& step,
                                std::string_view root, kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(legacy_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
