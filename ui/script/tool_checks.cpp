#include "ui/script/tool_checks.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/script/check_forms.h"
#include "ui/script/cleanup_ops.h"
#include "ui/script/sync_ops.h"
#include "ui/sheets/cleanup_sheet.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {

namespace {

// The conditions of a group: its object's members; a group that is no
// object has none.
ScriptStep group_of(const ScriptStep& step, std::string_view key) {
    const core::json::JsonValue* value = step.member(key);
    return ScriptStep(value != nullptr && value->is_object() ? value : nullptr);
}

bool holds_any(const ScriptStep& group, std::span<const std::string_view> keys) {
    return std::ranges::any_of(keys, [&](std::string_view key) { return group.member(key) != nullptr; });
}

// One bool condition: the failure "{label} {actual} != {expected}", or the detail.
CheckFailure compare_flag(const ScriptStep& group, std::string_view key, bool actual, std::string_view label,
                          std::string_view prefix, CheckDetails& details) {
    const std::optional<bool> expected = group.flag_arg(key);
    if (!expected) return std::nullopt;
    if (actual != *expected) {
        return fmt::format("{} {} != {}", label, script_flag_form(actual), script_flag_form(*expected));
    }
    details.push_back(fmt::format("{}.{} {}", prefix, key, script_flag_form(*expected)));
    return std::nullopt;
}

CheckFailure compare_notice(const ScriptStep& group, std::string_view root, const std::string& notice,
                            std::string_view prefix, CheckDetails& details) {
    const std::optional<std::string> expected = group.path_arg("message_contains", root);
    if (!expected) return std::nullopt;
    if (notice.find(*expected) == std::string::npos) return fmt::format("시트 안내 {}에 {} 없음", notice, *expected);
    details.push_back(fmt::format("{}.message_contains {}", prefix, *expected));
    return std::nullopt;
}

std::string_view direction_name(core::SyncDirection direction) {
    switch (direction) {
    case core::SyncDirection::LeftToRight: return "left_to_right";
    case core::SyncDirection::RightToLeft: return "right_to_left";
    case core::SyncDirection::BothWays: return "bidirectional";
    }
    return "left_to_right";
}

CheckFailure check_sync(const CheckInput& in, CheckDetails& details) {
    if (in.step.member("sync") == nullptr) return std::nullopt;
    const ScriptStep group = group_of(in.step, "sync");
    // The tool changes on the window thread only, and a running job's result
    // replaces it whole: a look never sees half a comparison.
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(in.view);
    if (CheckFailure failed = compare_flag(group, "open", tool != nullptr, "동기화 시트 열림", "sync", details))
        return failed;
    constexpr std::array<std::string_view, 7> sheet_keys = {"differences",    "planned",          "mode", "excluded_label",
                                                            "message_contains", "busy", "compared"};
    if (!holds_any(group, sheet_keys)) return std::nullopt;
    if (!tool) return std::string(sync_ops_text::not_open);
    const core::UiLanguage language = in.view.language();

    if (CheckFailure failed =
            compare_flag(group, "compared", tool->comparison != nullptr, "비교 결과 있음", "sync", details))
        return failed;
    if (const std::optional<std::uint64_t> expected = group.count_arg("differences")) {
        if (!tool->comparison) return std::string("비교 결과가 없습니다");
        const auto actual = static_cast<std::uint64_t>(std::ranges::count_if(
            tool->comparison->rows, [](const core::SyncRow& row) { return row.kind != core::RowKind::Same; }));
        if (actual != *expected) return fmt::format("차이 {}개 != {}개", actual, *expected);
        details.push_back(fmt::format("sync.differences {}", *expected));
    }
    if (const std::optional<std::uint64_t> expected = group.count_arg("planned")) {
        const std::uint64_t actual = tool->planned_count();
        if (actual != *expected) return fmt::format("복사 예정 {}개 != {}개", actual, *expected);
        details.push_back(fmt::format("sync.planned {}", *expected));
    }
    if (const std::optional<std::string> expected = group.path_arg("mode", in.root)) {
        const std::string_view actual = direction_name(tool->direction);
        if (actual != *expected) return fmt::format("방향 {} != {}", actual, *expected);
        details.push_back("sync.mode " + *expected);
    }
    if (const std::optional<std::string> expected = group.path_arg("excluded_label", in.root)) {
        const std::size_t excluded = tool->comparison ? tool->comparison->excluded_work_folders.size() : 0;
        const std::string actual = excluded > 0 ? core::work_folders_excluded_text(language, excluded) : "";
        if (actual != *expected) return fmt::format("제외 표시 {} != {}", actual, *expected);
        details.push_back("sync.excluded_label " + *expected);
    }
    const std::string notice = tool->message ? tool->message->render(language) : "";
    if (CheckFailure failed = compare_notice(group, in.root, notice, "sync", details)) return failed;
    return compare_flag(group, "busy", tool->busy, "실행 중", "sync", details);
}

CheckFailure check_cleanup(const CheckInput& in, CheckDetails& details) {
    if (in.step.member("cleanup") == nullptr) return std::nullopt;
    const ScriptStep group = group_of(in.step, "cleanup");
    const std::shared_ptr<CleanupSession> session = open_cleanup_session(in.view);
    if (CheckFailure failed = compare_flag(group, "open", session != nullptr, "정리 시트 열림", "cleanup", details))
        return failed;
    constexpr std::array<std::string_view, 8> sheet_keys = {
        "candidates", "selected", "confirming", "trash_enabled", "keep_enabled", "trash_label", "scanned",
        "message_contains"};
    if (!holds_any(group, sheet_keys)) return std::nullopt;
    if (!session) return std::string(cleanup_ops_text::not_open);
    const core::CleanupModel& model = session->model;
    const core::UiLanguage language = in.view.language();

    if (CheckFailure failed =
            compare_flag(group, "scanned", model.scan_result != nullptr, "후보 찾기 끝남", "cleanup", details))
        return failed;
    if (std::optional<std::vector<std::string>> expected = string_list_at(group, "candidates")) {
        if (!model.scan_result) return std::string("후보 찾기가 끝나지 않았습니다");
        std::vector<std::string> actual;
        for (const core::CleanupCandidate& candidate : *model.scan_result) {
            if (made_by_scenario(in.view, candidate.identity)) actual.push_back(candidate.name);
        }
        std::ranges::sort(actual);
        std::ranges::sort(*expected);
        if (actual != *expected) {
            return fmt::format("정리 후보 {} != {}", script_list_form(actual), script_list_form(*expected));
        }
        details.push_back("cleanup.candidates " + script_list_form(*expected));
    }
    const std::size_t chosen = core::cleanup_chosen_items(model).size();
    if (const std::optional<std::uint64_t> expected = group.count_arg("selected")) {
        if (chosen != *expected) return fmt::format("고른 항목 {}개 != {}개", chosen, *expected);
        details.push_back(fmt::format("cleanup.selected {}", *expected));
    }
    if (CheckFailure failed = compare_flag(group, "confirming", model.armed, "확인 단계", "cleanup", details))
        return failed;
    for (std::string_view key : {std::string_view("trash_enabled"), std::string_view("keep_enabled")}) {
        if (CheckFailure failed = compare_flag(group, key, chosen > 0, key, "cleanup", details)) return failed;
    }
    if (const std::optional<std::string> expected = group.path_arg("trash_label", in.root)) {
        const std::string actual(
            core::ui_text(language, model.armed ? core::text::move_to_trash : core::text::move_selection_to_trash));
        if (actual != *expected) return fmt::format("휴지통 단추 문구 {} != {}", actual, *expected);
        details.push_back("cleanup.trash_label " + *expected);
    }
    const std::string notice = model.status ? model.status->render(language) : "";
    return compare_notice(group, in.root, notice, "cleanup", details);
}

std::string block_list_form(const std::vector<TreemapBlock>& blocks) {
    std::string text = "[";
    for (const TreemapBlock& block : blocks) {
        if (text.size() > 1) text += ", ";
        text += fmt::format("({}, {})", script_quoted(block.name), script_flag_form(block.folder));
    }
    return text + "]";
}

CheckFailure check_treemap(const CheckInput& in, CheckDetails& details) {
    if (in.step.member("treemap") == nullptr) return std::nullopt;
    const ScriptStep group = group_of(in.step, "treemap");
    const StorageTreemap treemap = storage_treemap(in.view, in.app);
    if (const std::optional<std::string> expected = group.path_arg("path", in.root)) {
        if (!treemap.folder) return std::string("저장 공간을 측정하지 않았습니다");
        const std::string current = location_folder_path(in.view.focused_pane(false).location);
        if (!script_paths_equal(*treemap.folder, *expected) || !script_paths_equal(current, *expected)) {
            return fmt::format("블록 지도 폴더 {}, 현재 폴더 {} != {}", *treemap.folder, current, *expected);
        }
        details.push_back("treemap.path " + *expected);
    }
    constexpr std::array<std::string_view, 3> block_keys = {"names", "folders", "absent"};
    if (!holds_any(group, block_keys)) return std::nullopt;
    if (!treemap.blocks) return std::string("저장 공간 측정이 끝나지 않았습니다");
    const std::vector<TreemapBlock>& blocks = *treemap.blocks;
    const auto list = [&](std::string_view key) { return expanded_list_at(group, key, in.root).value_or(std::vector<std::string>{}); };
    const auto has_block = [&](const std::string& name, bool folder_only) {
        return std::ranges::any_of(blocks, [&](const TreemapBlock& block) {
            return block.name == name && (!folder_only || block.folder);
        });
    };
    for (const std::string& name : list("names")) {
        if (!has_block(name, false)) return fmt::format("블록 지도에 {} 없음: {}", name, block_list_form(blocks));
    }
    for (const std::string& name : list("folders")) {
        if (!has_block(name, true)) return fmt::format("블록 지도에 폴더 {} 없음: {}", name, block_list_form(blocks));
    }
    for (const std::string& name : list("absent")) {
        if (has_block(name, false)) {
            return fmt::format("블록 지도에 {}이(가) 있으면 안 됨: {}", name, block_list_form(blocks));
        }
    }
    details.push_back("treemap.blocks");
    return std::nullopt;
}

} // namespace

CheckFailure check_sync_cleanup_treemap(const CheckInput& input, CheckDetails& details) {
    if (CheckFailure failed = check_sync(input, details)) return failed;
    if (CheckFailure failed = check_cleanup(input, details)) return failed;
    return check_treemap(input, details);
}

} // namespace vorna::ui
