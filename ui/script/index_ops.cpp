#include "ui/script/index_ops.h"

#include <cstdlib>

#include <fmt/format.h>

#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"
#include "core/stores/index_notices.h"
#include "core/stores/index_settings.h"
#include "core/text/counted_text.h"
#include "core/text/debug_form.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/app_env/shared_stores.h"
#include "platform/app_env/single_instance.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/script/check_forms.h"
#include "ui/script/script_access.h"
#include "ui/script/view_step.h"
#include "ui/search/search_requests.h"
#include "ui/shell/access_question.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

namespace index_ops_text {
constexpr std::string_view no_path = "path가 없습니다";
constexpr std::string_view no_data_folder = "데이터 폴더를 모릅니다";
} // namespace index_ops_text

namespace {

ContentIndexing* indexing_of(kelv::App& app) {
    const ContentIndexingHost* host = app.try_global<ContentIndexingHost>();
    return host != nullptr ? host->indexing.get() : nullptr;
}

StepOutcome open_index_settings(ViewStep& call) {
    const std::optional<double> width = call.step.number_arg("width");
    const std::optional<double> height = call.step.number_arg("height");
    if (width && height)
        call.window.platform_window().resize({static_cast<float>(*width), static_cast<float>(*height)});
    select_search_option(call.view, "scope:index", call.cx);
    return StepOutcome::done("index_settings");
}

StepOutcome add_index_folder(ViewStep& call) {
    const std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(index_ops_text::no_path));
    update_index_scope(call.view, *path, false, true);
    save_index_settings(call.view, call.cx);
    call.cx.notify();
    return StepOutcome::done(*path);
}

StepOutcome add_index_excluded(ViewStep& call) {
    const std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(index_ops_text::no_path));
    add_index_exclusion(call.view, *path, call.cx);
    return StepOutcome::done(*path);
}

StepOutcome remove_index_excluded(ViewStep& call) {
    const std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(index_ops_text::no_path));
    remove_index_exclusion(call.view, *path, call.cx);
    return StepOutcome::done(*path);
}

// As another window of the program would: straight into the file, which
// this window then reads.
StepOutcome peer_add_index_excluded(ViewStep& call) {
    const std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(index_ops_text::no_path));
    const std::optional<std::filesystem::path> file = index_settings_path(call.view);
    if (!file) return StepOutcome::failed(std::string(index_ops_text::no_data_folder));
    auto loaded = core::IndexSettings::load_or_default(*file);
    if (!loaded) return StepOutcome::failed(loaded.error().display_text());
    core::IndexSettings changed = *loaded;
    core::push_unique_path(changed.excluded, *path);
    if (auto written = core::IndexSettings::update_locked(*file, *loaded, changed); !written)
        return StepOutcome::failed(written.error().display_text());
    reload_index_settings(call.view);
    (void)resync_search_scope(call.view, call.cx);
    call.cx.notify();
    return StepOutcome::done(*path);
}

StepOutcome rebuild_index(ViewStep& call) {
    request_reindex(call.view, call.cx);
    return StepOutcome::done("색인 갱신");
}

StepOutcome denied_reindex(ViewStep& call) {
    kelv::App& app = call.cx.app();
    if (ContentIndexing* indexing = indexing_of(app); indexing != nullptr && !indexing->tracker().jobs.empty())
        return StepOutcome::failed("색인 요청이 아직 끝나지 않았습니다");
    const std::vector<std::string> denied = script_denied_folders(app);
    bool any = false;
    for (const std::string& folder : call.view.index_edits->index_settings.folders) {
        if (std::ranges::any_of(denied, [&](const std::string& d) { return core::path_text_eq(d, folder); }))
            any = true;
    }
    if (any) request_reindex(call.view, call.cx);
    return StepOutcome::done("다시 색인");
}

StepOutcome denied_open(ViewStep& call) {
    const std::optional<std::string> page = call.step.text_arg("page");
    if (page == "full") {
        (void)platform::open_privacy_settings(platform::PrivacyPane::all_files);
        return StepOutcome::done("FullDisk");
    }
    if (page == "files") {
        (void)platform::open_privacy_settings(platform::PrivacyPane::files_and_folders);
        return StepOutcome::done("FilesAndFolders");
    }
    return StepOutcome::failed("page는 files 또는 full입니다");
}

StepOutcome access_answer(ViewStep& call) {
    const std::optional<std::string> answer = call.step.text_arg("answer");
    if (answer != "open" && answer != "later") return StepOutcome::failed("answer는 open 또는 later입니다");
    if (!access_question_pending()) return StepOutcome::failed("질문이 화면에 없습니다");
    const bool later = answer == "later";
    answer_access_question(call.view, later, call.cx);
    return StepOutcome::done(later ? "Later" : "OpenSettings");
}

StepOutcome inject_denied(ViewStep& call) {
    if (!call.text("root")) return StepOutcome::failed("root가 없습니다");
    return StepOutcome::failed("inject_denied는 debug 빌드에서만 쓸 수 있습니다");
}

StepOutcome open_window(ViewStep& call) {
    const char* data = std::getenv("VORNA_DATA_DIR");
    if (data == nullptr || *data == '\0') return StepOutcome::failed("open_window는 VORNA_DATA_DIR가 필요합니다");
    (void)open_root_window(call.cx.app(), std::nullopt, call.view.services, false);
    return StepOutcome::done("새 창");
}

StepOutcome send_signal(ViewStep& call) {
    const std::string payload = call.step.text_arg("payload").value_or("");
    if (!platform::send_instance_message(platform::InstanceRole::explorer, call.view.services.data_folder, payload))
        return StepOutcome::failed("탐색기 신호가 닿지 않았습니다");
    return StepOutcome::done(payload);
}

constexpr ViewOpRow index_ops[] = {
    {"index_settings", open_index_settings},
    {"add_index_folder", add_index_folder},
    {"add_index_excluded", add_index_excluded},
    {"remove_index_excluded", remove_index_excluded},
    {"peer_add_index_excluded", peer_add_index_excluded},
    {"rebuild_index", rebuild_index},
    {"denied_reindex", denied_reindex},
    {"denied_open", denied_open},
    {"access_answer", access_answer},
    {"inject_denied", inject_denied},
    {"open_window", open_window},
    {"send_signal", send_signal},
};

// One look at the condition: its outcome, or none while it does not hold yet.
std::optional<StepOutcome> index_condition(std::string_view op, const ExplorerView& view, kelv::App& app,
                                           const std::vector<std::string>& paths, std::uint64_t count) {
    if (op == "wait_denied") {
        if (script_denied_folders(app) == paths) return StepOutcome::done("안내 폴더 일치");
    } else if (op == "wait_tab_count") {
        if (view.focused_pane().tabs.size() == count) return StepOutcome::done(fmt::format("탭 {}개", count));
    } else if (op == "wait_index_done") {
        const content::IndexProgress progress = script_index_progress(app);
        if (std::holds_alternative<content::index_progress::Indexed>(progress)) return StepOutcome::done("색인 완료");
        if (std::holds_alternative<content::index_progress::Failed>(progress)) return StepOutcome::failed("색인 실패");
    } else if (op == "wait_index_started") {
        if (script_index_started(app)) return StepOutcome::done("색인 시작");
    } else if (op == "wait_access_ready") {
        if (access_question_state() == static_cast<std::uint8_t>(AccessAnswerState::answered) &&
            !access_question_pending())
            return StepOutcome::done("질문 끝");
    }
    return std::nullopt;
}

constexpr ScriptDuration wait_period{100};
constexpr std::uint64_t default_wait_ms = 20'000;

} // namespace

StepOutcome index_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                        kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(index_ops, op, {view, step, root, window, cx});
}

kelv::Task<StepOutcome> run_index_wait_step(StepCall call) {
    const ScriptStep step(&call.step);
    const ScriptDuration timeout(
        static_cast<ScriptDuration::rep>(step.count_arg("timeout_ms").value_or(default_wait_ms)));
    const std::vector<std::string> paths =
        expanded_list_at(step, "paths", call.root).value_or(std::vector<std::string>{});
    const std::uint64_t count = step.count_arg("count").value_or(0);
    kelv::Task<StepOutcome> wait = poll_script_condition(
        call.app, wait_period, timeout + wait_period,
        [app = call.app, view = call.view, op = call.op, paths, count,
         timeout](ScriptDuration elapsed) mutable -> std::optional<StepOutcome> {
            ScriptAccess<std::optional<StepOutcome>> looked =
                update_script_view(app, view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                    cx.notify();
                    std::optional<StepOutcome> outcome = index_condition(op, v, cx.app(), paths, count);
                    if (outcome && outcome->state == StepOutcome::State::done)
                        outcome = StepOutcome::done(fmt::format("{} {}ms", outcome->text, elapsed.count()));
                    if (!outcome && elapsed >= timeout)
                        outcome = StepOutcome::failed(fmt::format(
                            "{} 시간 초과 (색인 상태 {})", op, index_progress_form(script_index_progress(cx.app()))));
                    return outcome;
                });
            if (!looked) return StepOutcome::failed(looked.error());
            return *looked;
        },
        "entity released");
    co_return co_await wait;
}

std::string index_progress_form(const content::IndexProgress& progress) {
    namespace p = content::index_progress;
    return std::visit(
        [](const auto& state) -> std::string {
            using S = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<S, p::None>)
                return "None";
            else if constexpr (std::is_same_v<S, p::Finding>)
                return "Finding";
            else if constexpr (std::is_same_v<S, p::Updating>)
                return fmt::format("Updating {{ read: {} }}", state.read);
            else if constexpr (std::is_same_v<S, p::Indexing>)
                return fmt::format("Indexing {{ done: {}, total: {} }}", state.done, state.total);
            else if constexpr (std::is_same_v<S, p::Indexed>)
                return fmt::format("Done {{ files: {} }}", state.files);
            else if constexpr (std::is_same_v<S, p::Paused>)
                return "Paused";
            else if constexpr (std::is_same_v<S, p::Failed>)
                return "Failed(" + core::debug_form(state.message) + ")";
            else
                return "NeedsSetup";
        },
        progress);
}

content::IndexProgress script_index_progress(kelv::App& app) {
    ContentIndexing* indexing = indexing_of(app);
    return indexing != nullptr ? indexing->index_progress() : content::IndexProgress{};
}

bool script_index_started(kelv::App& app) {
    ContentIndexing* indexing = indexing_of(app);
    return indexing != nullptr && indexing->running();
}

std::vector<std::string> script_denied_folders(kelv::App& app) {
    ContentIndexing* indexing = indexing_of(app);
    if (indexing == nullptr) return {};
    std::vector<core::DeniedFolders> records;
    for (const BlockedFolders& blocked : indexing->tracker().blocked_folders)
        records.push_back({.root = blocked.folder, .folders = blocked.paths});
    return core::collect_denied_folders(records);
}

std::string denied_folders_text(kelv::App& app, core::UiLanguage language) {
    return core::fill_text(language, core::text::denied_folders_notice,
                                   {{"n", std::to_string(script_denied_folders(app).size())}});
}

std::optional<std::vector<std::string>> script_service_excluded(kelv::App& app) {
    ContentIndexing* indexing = indexing_of(app);
    if (indexing == nullptr) return std::nullopt;
    std::optional<std::vector<std::string>> excluded = indexing->service_exclusions();
    if (excluded) std::erase_if(*excluded, [](const std::string& entry) { return !core::is_folder_path_entry(entry); });
    return excluded;
}

} // namespace vorna::ui
