#include "ui/script/index_checks.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/fs/fs_error.h"
#include "core/json/json_writer.h"
#include "core/scope/root_lists.h"
#include "core/search/folder_search.h"
#include "core/settings/quick_links.h"
#include "core/store/data_folder.h"
#include "core/stores/index_progress.h"
#include "core/text/debug_form.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/script/check_forms.h"
#include "ui/script/check_support.h"
#include "ui/script/index_ops.h"
#include "ui/shell/access_question.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {

namespace {

constexpr std::string_view no_data_folder = "데이터 폴더를 모릅니다";
constexpr std::size_t data_file_limit = std::size_t{64} << 20;

using core::json::JsonValue;

std::string compact(const JsonValue& value) {
    return core::json::to_json_compact(value).value_or("");
}

// The wanted texts, in order, that no present text equals (repeats kept).
std::vector<std::string> missing_texts(std::span<const std::string> wanted, std::span<const std::string> present) {
    std::vector<std::string> missing;
    for (const std::string& text : wanted) {
        if (std::ranges::find(present, text) == present.end()) missing.push_back(text);
    }
    return missing;
}

std::vector<std::string> paths_at(const ScriptStep& step, std::string_view key, std::string_view root) {
    return expanded_list_at(step, key, root).value_or(std::vector<std::string>{});
}

std::string_view access_state_name(std::uint8_t state) {
    switch (state) {
    case 0:
        return "checking";
    case 1:
        return "asking";
    default:
        return "done";
    }
}

std::string progress_debug_form(const std::optional<core::FolderProgress>& progress) {
    if (!progress) return "None";
    using core::ProgressState;
    std::string inner;
    switch (progress->state) {
    case ProgressState::waiting:
        inner = "Waiting";
        break;
    case ProgressState::scanning:
        inner = "Scanning";
        break;
    case ProgressState::paused:
        inner = "Paused";
        break;
    case ProgressState::finding:
        inner = fmt::format("Finding {{ found: {}, read: {} }}", progress->found, progress->read);
        break;
    case ProgressState::indexing:
        inner = fmt::format("Indexing {{ done: {}, total: {}, current: {} }}", progress->done, progress->total,
                            core::debug_form(progress->current));
        break;
    case ProgressState::done:
        inner = fmt::format("Done {{ files: {} }}", progress->files);
        break;
    }
    return "Some(" + inner + ")";
}

// Groups 1 and 2: the question and the folders the index was refused.
CheckFailure check_access_and_denied(const CheckInput& in, kelv::App& app, CheckDetails& details) {
    if (const JsonValue* group = in.step.member("access")) {
        const ScriptStep access(group->is_object() ? group : nullptr);
        if (std::optional<std::string> expected = access.text_arg("state")) {
            const std::string_view actual = access_state_name(access_question_state());
            if (actual != *expected) return fmt::format("질문 상태 {} != {}", actual, *expected);
        }
        if (std::optional<bool> expected = access.flag_arg("presented")) {
            const bool actual = access_question_pending();
            if (actual != *expected)
                return fmt::format("질문 표시 {} != {}", script_flag_form(actual), script_flag_form(*expected));
        }
        if (std::optional<bool> expected = access.flag_arg("index_started")) {
            const bool actual = script_index_started(app);
            if (actual != *expected)
                return fmt::format("색인 시작 {} != {}", script_flag_form(actual), script_flag_form(*expected));
        }
        details.push_back("access " + compact(*group));
    }
    if (const JsonValue* group = in.step.member("denied")) {
        const ScriptStep denied(group->is_object() ? group : nullptr);
        const std::vector<std::string> folders = script_denied_folders(app);
        if (denied.member("paths") != nullptr) {
            const std::vector<std::string> expected = paths_at(denied, "paths", in.root);
            if (folders != expected)
                return fmt::format("접근 거부 폴더 {} != {}", script_list_form(folders), script_list_form(expected));
        }
        if (std::optional<std::string> expected = denied.text_arg("notice")) {
            const std::string actual = denied_folders_text(app, in.view.language());
            if (actual != *expected) return fmt::format("접근 거부 안내 문구 {} != {}", actual, *expected);
        }
        if (std::optional<bool> expected = denied.flag_arg("visible"); expected && *expected)
            return fmt::format("접근 거부 안내 표시 false != true");
        if (std::optional<bool> expected = denied.flag_arg("reindex_enabled")) {
            const ContentIndexingHost* host = app.try_global<ContentIndexingHost>();
            const bool actual = host == nullptr || !host->indexing || host->indexing->tracker().jobs.empty();
            if (actual != *expected)
                return fmt::format("다시 색인 단추 활성 {} != {}", script_flag_form(actual),
                                   script_flag_form(*expected));
        }
        details.push_back("denied " + compact(*group));
    }
    return std::nullopt;
}

// Groups 3 to 6: the favourites and the index settings the window holds.
CheckFailure check_settings_lists(const CheckInput& in, kelv::App& app, CheckDetails& details) {
    const core::IndexSettings& settings = in.view.index_edits->index_settings;
    if (in.step.member("favorites") != nullptr) {
        const std::vector<std::string> expected = paths_at(in.step, "favorites", in.root);
        const std::vector<std::string> missing = missing_texts(expected, in.view.favorite_paths);
        if (!missing.empty())
            return fmt::format("즐겨찾기 {}에 {} 없음", script_list_form(in.view.favorite_paths),
                               script_list_form(missing));
        details.push_back("favorites " + script_list_form(expected));
    }
    if (in.step.member("index_folders") != nullptr) {
        const std::vector<std::string> expected = paths_at(in.step, "index_folders", in.root);
        const std::vector<std::string> missing = missing_texts(expected, settings.folders);
        if (!missing.empty())
            return fmt::format("색인 폴더 {}에 {} 없음", script_list_form(settings.folders), script_list_form(missing));
        details.push_back("index_folders " + script_list_form(expected));
    }
    if (in.step.member("index_patterns") != nullptr) {
        const std::vector<std::string> expected =
            string_list_at(in.step, "index_patterns").value_or(std::vector<std::string>{});
        if (settings.patterns != expected)
            return fmt::format("제외 패턴 {} != {}", script_list_form(settings.patterns), script_list_form(expected));
        details.push_back("index_patterns " + script_list_form(expected));
    }
    bool any_state = false;
    if (in.step.member("index_excluded") != nullptr) {
        any_state = true;
        const std::vector<std::string> expected = paths_at(in.step, "index_excluded", in.root);
        if (settings.excluded != expected)
            return fmt::format("제외 폴더 {} != {}", script_list_form(settings.excluded), script_list_form(expected));
    }
    if (std::optional<bool> expected = in.step.flag_arg("index_live")) {
        any_state = true;
        if (settings.live != *expected)
            return fmt::format("실시간 색인 {} != {}", script_flag_form(settings.live), script_flag_form(*expected));
    }
    if (in.step.member("index_service_excluded") != nullptr) {
        any_state = true;
        const std::vector<std::string> expected =
            core::normalize_root_list(paths_at(in.step, "index_service_excluded", in.root));
        const std::optional<std::vector<std::string>> service = script_service_excluded(app);
        const bool begins = service && service->size() >= expected.size() &&
                            std::equal(expected.begin(), expected.end(), service->begin());
        if (!begins)
            return fmt::format("서비스 제외 폴더 {} != {}",
                               service ? "Some(" + script_list_form(*service) + ")" : std::string("None"),
                               script_list_form(expected));
    }
    if (any_state) details.push_back("index_state");
    return std::nullopt;
}

// Groups 7 and 8: the progress files of all windows and the quick links.
CheckFailure check_progress_and_links(const CheckInput& in, CheckDetails& details) {
    const std::optional<std::filesystem::path>& data = in.view.services.data_folder;
    if (const JsonValue* group = in.step.member("index_progress")) {
        if (!data) return std::string(no_data_folder);
        const ScriptStep progress(group->is_object() ? group : nullptr);
        const std::filesystem::path folder = core::explorer_folder(*data);
        const std::size_t windows = core::count_progress_files(folder);
        const std::uint64_t at_least = progress.count_arg("windows_min").value_or(0);
        if (windows < at_least) return fmt::format("진행 기록 파일 {}개 < {}개", windows, at_least);
        const std::vector<std::string> done = paths_at(progress, "done", in.root);
        const core::ProgressByFolder merged = core::merged_folder_progress(folder, done, core::now_millis());
        for (const std::string& path : done) {
            const auto found = merged.find(path);
            const std::optional<core::FolderProgress> state =
                found == merged.end() ? std::nullopt : std::optional(found->second);
            if (!state || state->state != core::ProgressState::done)
                return fmt::format("{}의 합친 진행 상태 {}가 완료가 아님", path, progress_debug_form(state));
        }
        details.push_back(fmt::format("index_progress {}개 창", windows));
    }
    if (in.step.member("quick_links") != nullptr) {
        if (!data) return std::string(no_data_folder);
        std::vector<std::string> names;
        for (const core::QuickLink& link : core::load_quick_links(*data / "quicklinks.json"))
            names.push_back(link.name);
        const std::vector<std::string> expected = paths_at(in.step, "quick_links", in.root);
        const std::vector<std::string> missing = missing_texts(expected, names);
        if (!missing.empty())
            return fmt::format("빠른 링크 {}에 {} 없음", script_list_form(names), script_list_form(missing));
        details.push_back("quick_links " + script_list_form(expected));
    }
    return std::nullopt;
}

// The data folder joined with the path; none when it would lie outside
// the data folder, so that a scenario cannot read any file it names.
std::optional<std::filesystem::path> inside_data_folder(const std::filesystem::path& data, std::string_view path) {
    const std::filesystem::path base = data.lexically_normal();
    const std::filesystem::path joined = (base / std::filesystem::path(path)).lexically_normal();
    const std::filesystem::path relative = joined.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return joined;
}

// Groups 9 to 11: a file in the data folder, a log, the pane's error.
CheckFailure check_files_and_logs(const CheckInput& in, CheckDetails& details) {
    if (const JsonValue* group = in.step.member("data_file")) {
        const ScriptStep file(group->is_object() ? group : nullptr);
        const std::optional<std::string> path = file.path_arg("path", in.root);
        if (!path) return std::string("data_file.path가 없습니다");
        const std::optional<std::filesystem::path>& data = in.view.services.data_folder;
        if (!data) return std::string(no_data_folder);
        const std::optional<std::filesystem::path> target = inside_data_folder(*data, *path);
        if (!target) return fmt::format("{}은(는) 데이터 폴더 밖입니다", *path);
        const core::FsResult<std::string> content =
            core::read_regular_file(target->string(), data_file_limit, core::FinalLink::refuse);
        if (file.is_true("missing")) {
            if (!core::is_not_found_error(content)) return fmt::format("{}이(가) 있으면 안 됨", *path);
        } else {
            if (!content) return fmt::format("{}: {}", *path, content.error().display_text());
            if (std::optional<std::string> wanted = file.path_arg("contains", in.root);
                wanted && content->find(*wanted) == std::string::npos)
                return fmt::format("{}에 {} 없음", *path, *wanted);
        }
        details.push_back("data_file " + *path);
    }
    if (const JsonValue* group = in.step.member("log_contains")) {
        const ScriptStep log(group->is_object() ? group : nullptr);
        const std::optional<std::string> env = log.text_arg("env");
        if (!env) return std::string("log_contains.env가 없습니다");
        if (*env != "VORNA_NOTIFY_LOG" && *env != "VORNA_OPEN_LOG")
            return fmt::format("{}는 쓸 수 없는 기록 변수입니다", *env);
        const std::optional<std::string> text = log.path_arg("text", in.root);
        if (!text) return std::string("log_contains.text가 없습니다");
        const char* file = std::getenv(env->c_str());
        if (file == nullptr || !base::is_valid_utf8(file)) return not_set_message(*env);
        const core::FsResult<std::string> content =
            core::read_regular_file(file, data_file_limit, core::FinalLink::follow);
        if (!content) return fmt::format("{}: {}", file, content.error().display_text());
        if (content->find(*text) == std::string::npos)
            return fmt::format("{} 기록에 {} 없음: {}", *env, *text, *content);
        details.push_back(fmt::format("log_contains {} {}", *env, *text));
    }
    if (std::optional<bool> expected = in.step.flag_arg("privacy_denial")) {
        const std::string error = in.view.focused_pane(false).error.value_or("");
        const bool actual = core::is_permission_denied_message(error);
        if (actual != *expected)
            return fmt::format("개인정보 보호 거부 판정 {} != {} ({})", script_flag_form(actual),
                               script_flag_form(*expected), error);
        details.push_back(fmt::format("privacy_denial {}", script_flag_form(*expected)));
    }
    return std::nullopt;
}

} // namespace

CheckFailure check_access_index_files_logs(const CheckInput& in, CheckDetails& details) {
    // The process's index is read, never changed; its reads need the app.
    kelv::App& app = const_cast<kelv::App&>(in.app);
    if (CheckFailure failed = check_access_and_denied(in, app, details)) return failed;
    if (CheckFailure failed = check_settings_lists(in, app, details)) return failed;
    if (CheckFailure failed = check_progress_and_links(in, details)) return failed;
    return check_files_and_logs(in, details);
}

} // namespace vorna::ui
