#include "ui/script/expect_dispatch.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/naming/unicode.h"
#include "core/text/ui_text.h"
#include "core/transfers/transfer_hub.h"
#include "platform/core_os/item_status.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/script/check_forms.h"
#include "ui/script/index_checks.h"
#include "ui/script/item_state_checks.h"
#include "ui/script/layout_checks.h"
#include "ui/script/places_checks.h"
#include "ui/script/search_checks.h"
#include "ui/script/semantic_ops.h"
#include "ui/script/text_checks.h"
#include "ui/script/tool_checks.h"
#include "ui/sheets/similar_files_sheet.h"

namespace vorna::ui {

namespace {

using F = CheckFamily;

constexpr CheckKey check_keys[] = {
    {"exists", F::direct},
    {"missing", F::direct},
    {"file_text", F::direct},
    {"location", F::direct},
    {"selected", F::direct},
    {"tab_count", F::direct},
    {"active_tab", F::direct},
    {"tab_locations", F::direct},
    {"dialog", F::direct},
    {"open_modal", F::direct},
    {"index_model_text", F::direct},
    {"semantic_message", F::direct},
    {"semantic_files_min", F::direct},
    {"sheet_folder", F::direct},
    {"sheet_names", F::direct},
    {"list_names", F::direct},

    {"tags", F::tags_sidebar_storage},
    {"index_tags", F::tags_sidebar_storage},
    {"sidebar_has", F::tags_sidebar_storage},
    {"airdrop_row_matches_platform", F::tags_sidebar_storage},
    {"volume_ejectable", F::tags_sidebar_storage},
    {"no_eject_on_root_volume", F::tags_sidebar_storage},
    {"server_error_contains", F::tags_sidebar_storage},
    {"recent_servers", F::tags_sidebar_storage},
    {"location_kind", F::tags_sidebar_storage},
    {"clipboard_files", F::tags_sidebar_storage},
    {"storage", F::tags_sidebar_storage},
    {"pane_error_contains", F::tags_sidebar_storage},
    {"list_missing", F::tags_sidebar_storage},
    {"transfers", F::tags_sidebar_storage},
    {"recovery", F::tags_sidebar_storage},

    {"access", F::access_index_files},
    {"denied", F::access_index_files},
    {"favorites", F::access_index_files},
    {"index_folders", F::access_index_files},
    {"index_patterns", F::access_index_files},
    {"index_excluded", F::access_index_files},
    {"index_live", F::access_index_files},
    {"index_service_excluded", F::access_index_files},
    {"index_progress", F::access_index_files},
    {"quick_links", F::access_index_files},
    {"data_file", F::access_index_files},
    {"log_contains", F::access_index_files},
    {"privacy_denial", F::access_index_files},

    {"search_held", F::search_held},

    {"layout", F::layout_panes_columns},
    {"panes", F::layout_panes_columns},
    {"focused_pane", F::layout_panes_columns},
    {"pane_folders", F::layout_panes_columns},
    {"tab_counts", F::layout_panes_columns},
    {"saved_workspaces", F::layout_panes_columns},
    {"shared_view", F::layout_panes_columns},
    {"view_mode", F::layout_panes_columns},
    {"column", F::layout_panes_columns},
    {"h_offset", F::layout_panes_columns},
    {"h_at_end", F::layout_panes_columns},
    {"h_offset_min", F::layout_panes_columns},
    {"h_scroll", F::layout_panes_columns},
    {"columns", F::layout_panes_columns},

    {"lang", F::text_menu_names},
    {"screen_text", F::text_menu_names},
    {"screen_text_absent", F::text_menu_names},
    {"screen_text_no_hangul", F::text_menu_names},
    {"compress_default_name", F::text_menu_names},
    {"favorite_error", F::text_menu_names},
    {"alias_name", F::text_menu_names},
    {"alias_name_numbered", F::text_menu_names},
    {"trash_name", F::text_menu_names},
    {"trash_not_found", F::text_menu_names},
    {"trash_changed", F::text_menu_names},
    {"trash_name_taken", F::text_menu_names},
    {"menu_open", F::text_menu_names},
    {"menu_near_focus", F::text_menu_names},
    {"menu_active", F::text_menu_names},
    {"menu_checked", F::text_menu_names},
    {"menu_unchecked", F::text_menu_names},
    {"menu_disabled", F::text_menu_names},
    {"menu_labels", F::text_menu_names},

    {"quick_look", F::item_state},
    {"shelf", F::item_state},
    {"folder_color", F::item_state},
    {"mode", F::item_state},
    {"link_target", F::item_state},
    {"hidden_flag", F::item_state},
    {"cloud", F::item_state},
    {"folder_size", F::item_state},

    {"sync", F::sync_cleanup_treemap},
    {"cleanup", F::sync_cleanup_treemap},
    {"treemap", F::sync_cleanup_treemap},

    {"search", F::search_and_opens},
    {"index_roots_inside_start", F::search_and_opens},
    {"opened", F::search_and_opens},
    {"opened_none", F::search_and_opens},

    {"can_undo", F::can_undo},
};

constexpr std::size_t file_text_limit = std::size_t{64} << 20;

namespace direct_text {
constexpr std::string_view no_file_text_path = "file_text.path가 없습니다";
constexpr std::string_view no_file_text_text = "file_text.text가 없습니다";
constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";
constexpr std::string_view no_modal = "푸는 모달이 없습니다";
constexpr std::string_view no_semantic_sheet = "의미 검색 시트가 없습니다";
constexpr std::string_view no_archive_sheet = "압축 시트가 없습니다";
} // namespace direct_text

// The names the checks give the kinds of sheets; "none" when none is open.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> sheet_kind_names = {{
    {"new-folder", "new_folder"},
    {"save-workspace", "save_workspace"},
    {"rename", "rename"},
    {"name-conflict", "conflict"},
    {"confirm", "conflict"},
    {"message", "error"},
    {"tags", "tags"},
    {"delete-permanently", "purge"},
    {"empty-trash", "empty_trash"},
    {"connect-to-server", "server"},
    {"network-computers", "network"},
    {"compress", "compress"},
    {"archive-password", "password"},
    {"archive", "archive"},
    {"archive-progress", "extracting"},
    {"compare-sync", "sync"},
    {"cleanup", "cleanup"},
    {"transfers", "transfers"},
    {"similar-files", "semantic"},
    {"quick-look", "quick_look"},
    {"file-shelf", "shelf"},
    {"customize-folder", "folder_style"},
    {"download-offer", "semantic_setup"},
    {"index-settings", "index_settings"},
}};

std::string sheet_kind_name(const ExplorerView& view) {
    if (!view.sheet) return "none";
    const std::string_view name = view.sheet->name();
    for (const auto& [kind, check_name] : sheet_kind_names) {
        if (kind == name) return std::string(check_name);
    }
    return std::string(name);
}

std::string slashed(std::string_view path) {
    std::string text(path);
    std::ranges::replace(text, '\\', '/');
    return text;
}

// The part after the last "/" once backslashes are slashes; empty for a
// place that is no folder.
std::string tab_location_name(const core::Location& location) {
    const std::string path = slashed(location_folder_path(location));
    const std::size_t last = path.rfind('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string without_trailing_white_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = base::previous_char_boundary(text, end);
        char32_t code = 0;
        if (base::decode_utf8(text, start, code) == 0 || !core::is_white_space(code)) break;
        end = start;
    }
    return std::string(text.substr(0, end));
}

CheckFailure check_file_text(const CheckInput& in, CheckDetails& details) {
    const core::json::JsonValue* value = in.step.member("file_text");
    if (value == nullptr) return std::nullopt;
    const ScriptStep object(value->is_object() ? value : nullptr);
    const std::optional<std::string> path = object.path_arg("path", in.root);
    if (!path) return std::string(direct_text::no_file_text_path);
    const std::optional<std::string> expected = object.path_arg("text", in.root);
    if (!expected) return std::string(direct_text::no_file_text_text);
    const core::FsResult<std::string> content =
        core::read_regular_file(*path, file_text_limit, core::FinalLink::follow);
    if (!content) return fmt::format("{}: {}", *path, content.error().display_text());
    if (!base::is_valid_utf8(*content)) return fmt::format("{}: {}", *path, direct_text::not_utf8);
    if (without_trailing_white_space(*content) != *expected) {
        return fmt::format("{} 내용 {} != {}", *path, script_quoted(*content), script_quoted(*expected));
    }
    details.push_back("file_text " + *path);
    return std::nullopt;
}

CheckFailure check_open_modal(const CheckInput& in, const std::string& expected, CheckDetails& details) {
    const ExplorerView& view = in.view;
    const auto job = std::ranges::find_if(view.archive->archive_jobs, &ArchiveJob::reports_to_sheet);
    if (job == view.archive->archive_jobs.end() || sheet_kind_name(view) != "extracting") {
        return std::string(direct_text::no_modal);
    }
    const std::string title = core::archive_task_title(job->task, view.language());
    const std::string progress = archive_progress_title(view.language(), job->progress->read().current);
    if (title.find(expected) == std::string::npos) {
        return fmt::format("모달 제목 {}에 {}가 없습니다", script_quoted(title), script_quoted(expected));
    }
    details.push_back(fmt::format("open_modal {} {}", script_quoted(title), script_quoted(progress)));
    return std::nullopt;
}

// The dispatcher's own checks, in their order; the first failure ends them.
// The semantic search card's status line, and the open results sheet.
CheckFailure check_semantic(const CheckInput& in, CheckDetails& details) {
    const ScriptStep& step = in.step;
    if (std::optional<std::string> expected = step.text_arg("index_model_text")) {
        const std::string status = current_model_status_line(in.app, in.view.language());
        if (status.find(*expected) == std::string::npos)
            return fmt::format("의미 검색 항목 문구 {}에 {}가 없습니다", script_quoted(status), script_quoted(*expected));
        for (const std::string& absent : step.string_list_arg("index_model_text_absent")) {
            if (status.find(absent) != std::string::npos)
                return fmt::format("의미 검색 항목 문구 {}에 {}가 보입니다", script_quoted(status), script_quoted(absent));
        }
        details.push_back("index_model_text " + script_quoted(*expected));
    }
    const std::optional<std::string> message = step.text_arg("semantic_message");
    const std::optional<std::uint64_t> files_min = step.count_arg("semantic_files_min");
    if (!message && !files_min) return std::nullopt;
    const sheet::SimilarFiles* results = in.view.sheet ? in.view.sheet->get_if<sheet::SimilarFiles>() : nullptr;
    if (results == nullptr) return std::string(direct_text::no_semantic_sheet);
    if (message) {
        const std::string shown = results->message.value_or("");
        if (shown.find(*message) == std::string::npos)
            return fmt::format("의미 검색 문구 {}에 {}가 없습니다", script_quoted(shown), script_quoted(*message));
        details.push_back("semantic_message " + script_quoted(*message));
    }
    if (files_min) {
        if (results->items.size() < *files_min) return fmt::format("비슷한 파일 {}개 < {}개", results->items.size(), *files_min);
        details.push_back(fmt::format("semantic_files_min {}", *files_min));
    }
    return std::nullopt;
}

CheckFailure check_direct(const CheckInput& in, CheckDetails& details) {
    const ScriptStep& step = in.step;
    const ExplorerView& view = in.view;
    // Without rows: the row checks read the listing in place, since copying a large
    // folder's rows would cost far more than the checks themselves.
    std::optional<core::PaneSnapshot> pane_cache;
    const auto pane = [&]() -> const core::PaneSnapshot& {
        if (!pane_cache) pane_cache = view.focused_pane(false);
        return *pane_cache;
    };

    if (std::optional<std::string> path = step.path_arg("exists", in.root)) {
        if (!platform::followed_item_status(*path)) return "없음: " + *path;
        details.push_back("exists " + *path);
    }
    if (std::optional<std::string> path = step.path_arg("missing", in.root)) {
        if (platform::followed_item_status(*path)) return "있으면 안 됨: " + *path;
        details.push_back("missing " + *path);
    }
    if (CheckFailure failed = check_file_text(in, details)) return failed;
    if (std::optional<std::string> expected = step.path_arg("location", in.root)) {
        const std::string actual = location_folder_path(pane().location);
        if (slashed(actual) != slashed(*expected)) return fmt::format("위치 {} != {}", actual, *expected);
        details.push_back("location " + *expected);
    }
    if (std::optional<std::string> expected = step.path_arg("selected", in.root)) {
        const std::vector<std::string> names = focused_selected_names(view);
        if (names.size() != 1 || names.front() != *expected) {
            return fmt::format("선택 {} != {}", script_list_form(names), *expected);
        }
        details.push_back("selected " + *expected);
    }
    if (std::optional<std::uint64_t> expected = step.count_arg("tab_count")) {
        const std::size_t actual = pane().tabs.size();
        if (actual != *expected) return fmt::format("탭 수 {} != {}", actual, *expected);
        details.push_back(fmt::format("tab_count {}", *expected));
    }
    if (std::optional<std::uint64_t> expected = step.count_arg("active_tab")) {
        const auto& tabs = pane().tabs;
        const auto active = std::ranges::find_if(tabs, &core::TabSnapshot::active);
        const std::size_t actual = active == tabs.end() ? 0 : static_cast<std::size_t>(active - tabs.begin());
        if (actual != *expected) return fmt::format("활성 탭 {} != {}", actual, *expected);
        details.push_back(fmt::format("active_tab {}", *expected));
    }
    if (std::optional<std::vector<std::string>> expected = expanded_list_at(step, "tab_locations", in.root)) {
        std::vector<std::string> actual;
        for (const core::TabSnapshot& tab : pane().tabs)
            actual.push_back(tab_location_name(tab.location));
        if (actual != *expected) {
            return fmt::format("탭 {} != {}", script_list_form(actual), script_list_form(*expected));
        }
        details.push_back("tab_locations " + script_list_form(*expected));
    }
    if (std::optional<std::string> expected = step.text_arg("dialog")) {
        const std::string actual = sheet_kind_name(view);
        if (actual != *expected) return fmt::format("대화상자 {} != {}", actual, *expected);
        details.push_back("dialog " + *expected);
    }
    if (std::optional<std::string> expected = step.path_arg("open_modal", in.root)) {
        if (CheckFailure failed = check_open_modal(in, *expected, details)) return failed;
    }
    if (CheckFailure failed = check_semantic(in, details)) return failed;
    if (std::optional<std::string> expected = step.path_arg("sheet_folder", in.root)) {
        if (!view.archive->sheet) return std::string(direct_text::no_archive_sheet);
        if (view.archive->sheet->folder != *expected) {
            return fmt::format("시트 폴더 {} != {}", script_quoted(view.archive->sheet->folder),
                               script_quoted(*expected));
        }
        details.push_back("sheet_folder " + script_quoted(*expected));
    }
    if (std::optional<std::vector<std::string>> expected = string_list_at(step, "sheet_names")) {
        const std::optional<std::vector<ArchiveSheetRow>> rows = archive_sheet_entries(view);
        if (!rows) return std::string(direct_text::no_archive_sheet);
        std::vector<std::string> shown;
        for (const ArchiveSheetRow& row : *rows) shown.push_back(row.name);
        std::vector<std::string> wanted = *expected;
        std::ranges::sort(shown);
        std::ranges::sort(wanted);
        if (shown != wanted) return fmt::format("시트 항목 {} != {}", script_list_form(shown), script_list_form(wanted));
        details.push_back("sheet_names " + script_list_form(*expected));
    }
    if (std::optional<std::vector<std::string>> expected = expanded_list_at(step, "list_names", in.root)) {
        const std::vector<std::string> listed = focused_list_names(view);
        for (const std::string& name : *expected) {
            if (std::ranges::find(listed, name) == listed.end()) {
                return fmt::format("목록에 {} 없음: {}", name, script_list_form(listed));
            }
        }
        details.push_back("list_names " + script_list_form(*expected));
    }
    return std::nullopt;
}

CheckFailure check_can_undo(const CheckInput& in, CheckDetails& details) {
    const std::optional<bool> expected = in.step.flag_arg("can_undo");
    if (!expected) return std::nullopt;
    const SharedHub* hub = in.view.hub.get();
    // The history is copied under the hub's state lock.
    const bool actual = hub != nullptr && hub->transfers != nullptr && !hub->transfers->history().empty();
    if (actual != *expected) {
        return fmt::format("실행 취소 가능 {} != {}", script_flag_form(actual), script_flag_form(*expected));
    }
    details.push_back(fmt::format("can_undo {}", script_flag_form(*expected)));
    return std::nullopt;
}

// A family this build cannot check yet fails on the first of its keys the step holds.
CheckFailure refuse_unchecked_keys(const CheckInput& in, CheckFamily family) {
    for (const CheckKey& key : check_keys) {
        if (key.family == family && in.step.member(key.key) != nullptr) return not_checkable_text(key.key);
    }
    return std::nullopt;
}

using CheckFamilyRun = CheckFailure (*)(const CheckInput&, CheckDetails&);
struct FamilyRow {
    CheckFamily family;
    CheckFamilyRun run; // none: not checkable in this build
};

// After the direct checks, in this order. A family that lands puts its check here.
constexpr FamilyRow families[] = {
    {F::tags_sidebar_storage, check_places_and_stores},
    {F::access_index_files, check_access_index_files_logs},
    {F::search_held, check_search_held},
    {F::layout_panes_columns, check_layout_panes_columns},
    {F::text_menu_names, check_text_menu_and_names},
    {F::item_state, check_item_state},
    {F::sync_cleanup_treemap, check_sync_cleanup_treemap},
    {F::search_and_opens, check_script_search},
    {F::can_undo, check_can_undo},
};

} // namespace

std::span<const CheckKey> script_check_keys() {
    return check_keys;
}

namespace {

// The focused tab's listing, when it has one; its selection counts only while it shows the tab's place.
struct FocusedListing {
    const core::View* model = nullptr;
    bool current = false;
};

FocusedListing focused_listing(const ExplorerView& view) {
    const std::uint64_t tab = view.screen.workspace.active_tab().id;
    const auto found = view.screen.views.find(tab);
    if (found == view.screen.views.end()) return {};
    return {&found->second.view, view.screen.view_is_current(tab)};
}

} // namespace

std::vector<std::string> focused_list_names(const ExplorerView& view) {
    std::vector<std::string> names;
    const FocusedListing listing = focused_listing(view);
    if (listing.model == nullptr) return names;
    names.reserve(listing.model->entry_row_count());
    for (std::size_t i = 0; i < listing.model->entry_row_count(); ++i)
        names.emplace_back(listing.model->entry_row(i).entry()->name());
    return names;
}

std::vector<std::string> focused_selected_names(const ExplorerView& view) {
    std::vector<std::string> names;
    const FocusedListing listing = focused_listing(view);
    if (listing.model == nullptr || !listing.current || listing.model->selection.empty()) return names;
    const core::RowKeys::List keys = listing.model->row_keys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (listing.model->selection.contains(keys[i])) names.emplace_back(listing.model->entry_row(i).entry()->name());
    }
    return names;
}

StepOutcome check_script_expectation(const CheckInput& input) {
    CheckDetails details;
    if (CheckFailure failed = check_direct(input, details)) return StepOutcome::failed(std::move(*failed));
    for (const FamilyRow& row : families) {
        CheckFailure failed = row.run != nullptr ? row.run(input, details) : refuse_unchecked_keys(input, row.family);
        if (failed) return StepOutcome::failed(std::move(*failed));
    }
    if (details.empty()) return StepOutcome::failed(std::string(expect_text::no_condition));
    std::string joined;
    for (const std::string& detail : details) {
        if (!joined.empty()) joined += ", ";
        joined += detail;
    }
    return StepOutcome::done(std::move(joined));
}

StepOutcome expect_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                         kelv::Window& window, ExplorerView::Cx& cx) {
    if (op != "expect") return StepOutcome::not_mine();
    return check_script_expectation({.view = view, .step = step, .root = root, .window = window, .app = cx.app()});
}

} // namespace vorna::ui
