#include "ui/script/semantic_ops.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/store/data_folder.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/update/component_messages.h"
#include "core/update/ffmpeg_manifest.h"
#include "platform/app_env/data_folder.h"
#include "platform/engine_worker/embedding_engine.h"
#include "platform/media/component_sources.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/semantic_prompt.h"
#include "ui/script/check_forms.h"
#include "ui/script/script_access.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/semantic_card.h"

namespace vorna::ui {

namespace {

using Clock = std::chrono::steady_clock;
using core::PromptButton;
using Kind = core::SemanticInstallState::Kind;

constexpr auto wait_period = std::chrono::milliseconds(100);
constexpr auto provision_period = std::chrono::milliseconds(250);
constexpr std::uint64_t wait_default_ms = 30'000;
constexpr std::uint64_t provision_default_ms = 1'800'000;
constexpr std::uint64_t provision_default_dimension = 256;

std::string_view problem_name(core::InstallProblem problem) {
    switch (problem) {
    case core::InstallProblem::Cancelled: return "Cancelled";
    case core::InstallProblem::NoTool: return "NoTool";
    case core::InstallProblem::Network: return "Network";
    case core::InstallProblem::Disk: return "Disk";
    }
    return "Cancelled";
}

std::string problem_debug_form(const core::SemanticInstallState& state) {
    if (state.problem == core::InstallProblem::Cancelled) return "Cancelled";
    return fmt::format("{}({})", problem_name(state.problem), script_quoted(state.text));
}

std::string_view button_name(PromptButton button) {
    switch (button) {
    case PromptButton::install: return "install";
    case PromptButton::dont_show_again: return "never";
    case PromptButton::close: return "close";
    }
    return "close";
}

std::string_view models_state_name(core::SemanticAvailability code) {
    constexpr std::string_view names[] = {"no_data_folder", "unsupported", "all", "no_media", "no_speech", "no_model"};
    const auto at = static_cast<std::size_t>(code);
    return at < std::size(names) ? names[at] : "unsupported";
}

std::chrono::milliseconds millis(std::uint64_t count) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(count));
}

// The main thread's monotonic clock (the test platform's own in tests).
kelv::Instant window_clock(StepCall& call) { return call.app.app().foreground_executor().now(); }

std::optional<core::SemanticInstallState> install_state(const kelv::App& app) {
    return optional_download_states(app).semantic_state;
}

const sheet::DownloadOffer* open_offer(const ExplorerView& view) {
    return view.sheet ? view.sheet->get_if<sheet::DownloadOffer>() : nullptr;
}

std::vector<std::string> shown_button_names(const sheet::DownloadOffer& offer, const kelv::App& app) {
    std::vector<std::string> names;
    for (PromptButton button : core::semantic_prompt_buttons(offer.requested, current_download_states(app)))
        names.emplace_back(button_name(button));
    return names;
}

core::StatusLine current_model_status(const kelv::App& app) {
    const core::PromptInput states = current_download_states(app);
    return core::semantic_install_message(states.availability, states.model_bytes, states.semantic_state);
}

// The card's line, then the open offer's message, status lines and title.
std::vector<std::string> gathered_texts(const ExplorerView& view, const kelv::App& app) {
    const core::UiLanguage language = view.language();
    std::vector<std::string> texts{current_model_status(app).message.render(language)};
    const sheet::DownloadOffer* offer = open_offer(view);
    if (offer == nullptr) return texts;
    const core::PromptInput states = current_download_states(app);
    const bool all_installed = states.availability == core::SemanticAvailability::installed && !states.ffmpeg_needed &&
                               !downloads_running(states);
    texts.push_back(core::semantic_offer_message(offer->model_bytes, offer->ffmpeg_bytes, all_installed).render(language));
    for (const auto& line :
         core::semantic_prompt_lines(states, offer->ffmpeg_bytes, core::ffmpeg_manifest(core::ffmpeg_platform_key())))
        texts.push_back(line.first.render(language));
    const bool only_ffmpeg = offer->model_bytes == 0 && offer->ffmpeg_bytes != 0;
    texts.emplace_back(core::ui_text(language, only_ffmpeg ? core::text::install_ffmpeg : core::text::install_semantic_models));
    return texts;
}

StepOutcome open_prompt(ExplorerView& view, const ScriptStep& step, ExplorerView::Cx& cx) {
    const std::optional<std::string> reason = step.text_arg("reason");
    if (reason == "search" || reason == "start") {
        maybe_open_semantic_prompt(view, *reason == "search", cx, true);
        return StepOutcome::done(*reason == "search" ? "Search" : "Start");
    }
    return StepOutcome::failed(
        fmt::format("reason은 start 또는 search입니다: {}", reason ? "Some(" + script_quoted(*reason) + ")" : "None"));
}

StepOutcome press_prompt(ExplorerView& view, const ScriptStep& step, ExplorerView::Cx& cx) {
    const std::string button = step.text_arg("button").value_or("");
    constexpr PromptButton known[] = {PromptButton::install, PromptButton::dont_show_again, PromptButton::close};
    const auto* found = std::ranges::find(known, button, button_name);
    if (found == std::end(known)) return StepOutcome::failed("모르는 단추 " + script_quoted(button));
    const sheet::DownloadOffer* offer = open_offer(view);
    if (offer == nullptr) return StepOutcome::failed(std::string(semantic_ops_text::no_offer));
    const std::vector<std::string> shown = shown_button_names(*offer, cx.app());
    if (std::ranges::find(shown, button) == shown.end())
        return StepOutcome::failed(fmt::format("모달에 {} 단추가 없습니다: {}", button, script_list_form(shown)));
    answer_semantic_prompt(view, static_cast<std::uint8_t>(*found), cx);
    return StepOutcome::done(button);
}

StepOutcome expect_semantic(ExplorerView& view, const ScriptStep& step, ExplorerView::Cx& cx) {
    kelv::App& app = cx.app();
    std::vector<std::string> notes;
    if (const std::optional<bool> expected = step.flag_arg("prompt_off")) {
        const bool actual = view.index_edits->index_settings.semantic_prompt_off;
        if (actual != *expected)
            return StepOutcome::failed(
                fmt::format("다시 보지 않기 {} != {}", script_flag_form(actual), script_flag_form(*expected)));
        notes.push_back(fmt::format("prompt_off {}", script_flag_form(*expected)));
    }
    if (const std::optional<std::string> expected = step.text_arg("have")) {
        const std::string_view actual = models_state_name(current_download_states(app).availability);
        if (actual != *expected) return StepOutcome::failed(fmt::format("갖춘 것 {} != {}", actual, *expected));
        notes.push_back("have " + *expected);
    }
    if (const core::json::JsonValue* list = step.member("buttons"); list != nullptr && list->is_array()) {
        const sheet::DownloadOffer* offer = open_offer(view);
        if (offer == nullptr) return StepOutcome::failed(std::string(semantic_ops_text::no_offer));
        const std::vector<std::string> shown = shown_button_names(*offer, app);
        const std::vector<std::string> expected = json_string_list(list->as_array());
        if (shown != expected)
            return StepOutcome::failed(
                fmt::format("모달 단추 {} != {}", script_list_form(shown), script_list_form(expected)));
        notes.push_back("buttons " + script_list_form(expected));
    }
    if (const std::optional<bool> expected = step.flag_arg("ffmpeg_missing")) {
        const bool actual = current_download_states(app).ffmpeg_needed;
        if (actual != *expected)
            return StepOutcome::failed(
                fmt::format("FFmpeg 없음 {} != {}", script_flag_form(actual), script_flag_form(*expected)));
        notes.push_back(fmt::format("ffmpeg_missing {}", script_flag_form(*expected)));
    }
    const std::vector<std::string> texts = gathered_texts(view, app);
    const auto containing = [&](const std::string& part) {
        return std::ranges::find_if(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
    };
    if (const core::json::JsonValue* list = step.member("text_absent"); list != nullptr && list->is_array()) {
        for (const std::string& part : json_string_list(list->as_array())) {
            if (auto found = containing(part); found != texts.end())
                return StepOutcome::failed(fmt::format("{}가 보입니다: {}", script_quoted(part), *found));
        }
        notes.push_back(fmt::format("text_absent {}", list->as_array().size()));
    }
    if (const core::json::JsonValue* list = step.member("text_present"); list != nullptr && list->is_array()) {
        for (const std::string& part : json_string_list(list->as_array())) {
            if (containing(part) == texts.end())
                return StepOutcome::failed(fmt::format("{}가 없습니다: {}", script_quoted(part), script_list_form(texts)));
        }
        notes.push_back(fmt::format("text_present {}", list->as_array().size()));
    }
    std::string detail;
    for (const std::string& note : notes) detail += (detail.empty() ? "" : ", ") + note;
    return StepOutcome::done(std::move(detail));
}

struct EmbeddingProof {
    std::vector<float> vector;
    std::size_t dimensions = 0;
    double seconds = 0;
};

} // namespace

std::string semantic_state_debug_form(const core::SemanticInstallState& state) {
    switch (state.kind) {
    case Kind::Checking: return "Checking";
    case Kind::Running: return fmt::format("Running {{ done: {}, total: {} }}", state.done, state.total);
    case Kind::Finished: return "Finished";
    case Kind::NoSpace: return fmt::format("NoSpace {{ need: {}, free: {} }}", state.done, state.total);
    case Kind::Failed: return fmt::format("Failed {{ problem: {} }}", problem_debug_form(state));
    }
    return "Checking";
}

std::string semantic_status_debug_form(const std::optional<core::SemanticInstallState>& status) {
    return status ? "Some(" + semantic_state_debug_form(*status) + ")" : "None";
}

std::optional<std::string_view> semantic_terminal_name(const core::SemanticInstallState& state) {
    switch (state.kind) {
    case Kind::Finished: return "finished";
    case Kind::NoSpace: return "no_space";
    case Kind::Failed: return "failed";
    default: return std::nullopt;
    }
}

std::optional<std::string> embedding_check_failure(const std::vector<float>& vector, std::size_t reported,
                                                   std::uint64_t expected, float* norm_out) {
    if (reported != expected || reported != vector.size())
        return fmt::format("임베딩 차원 {}(보고 {})이 기대 {}와 다릅니다", vector.size(), reported, expected);
    float sum = 0;
    bool finite = true;
    for (const float value : vector) {
        finite = finite && std::isfinite(value);
        sum += value * value;
    }
    const float norm = std::sqrt(sum);
    if (norm_out != nullptr) *norm_out = norm;
    if (!finite || !std::isfinite(norm) || std::fabs(norm - 1.0f) > 0.001f)
        return fmt::format("임베딩 값이 올바르지 않습니다(노름 {})", norm);
    return std::nullopt;
}

std::string current_model_status_line(const kelv::App& app, core::UiLanguage language) {
    return current_model_status(app).message.render(language);
}

kelv::Task<StepOutcome> run_wait_semantic_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::string expected = step.text_arg("state").value_or("finished");
    const std::uint64_t limit = step.count_arg("timeout_ms").value_or(wait_default_ms);
    const kelv::Instant start = window_clock(call);
    for (;;) {
        ScriptAccess<std::optional<core::SemanticInstallState>> status =
            update_script_view(call.app, call.view, [](ExplorerView&, ExplorerView::Cx& cx) { return install_state(cx.app()); });
        if (!status) co_return StepOutcome::failed(std::move(status.error()));
        const std::string form = semantic_status_debug_form(*status);
        if (*status) {
            if (const std::optional<std::string_view> name = semantic_terminal_name(**status)) {
                if (*name == expected) co_return StepOutcome::done(form);
                co_return StepOutcome::failed(fmt::format("받기 결과 {} != {}", form, expected));
            }
        }
        if (window_clock(call) - start > millis(limit))
            co_return StepOutcome::failed(fmt::format("받기가 {}초 안에 끝나지 않았습니다: {}", limit / 1000, form));
        // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
        kelv::Task<void> pause = call.app.timer(wait_period);
        co_await pause;
    }
}

kelv::Task<StepOutcome> run_semantic_provision_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::uint64_t limit = step.count_arg("timeout_ms").value_or(provision_default_ms);
    const std::uint64_t dimension = step.count_arg("dimension").value_or(provision_default_dimension);
    const std::string text = step.text_arg("text").value_or("hello world");

    const std::optional<std::filesystem::path> data = platform::data_folder();
    if (!data) co_return StepOutcome::failed(std::string(semantic_ops_text::no_data_folder));
    const char* own_data = std::getenv("VORNA_DATA_DIR");
    if (own_data == nullptr || *own_data == '\0')
        co_return StepOutcome::failed(std::string(semantic_ops_text::needs_data_dir));
    const std::filesystem::path models_root = core::explorer_folder(*data);

    ScriptAccess<SemanticModelAction> card = update_script_view(call.app, call.view, [](ExplorerView& view, ExplorerView::Cx& cx) {
        return semantic_model_action(current_model_status(cx.app()), view.language());
    });
    if (!card) co_return StepOutcome::failed(std::move(card.error()));
    if (card->button_id != "index:model-download")
        co_return StepOutcome::failed("의미 검색 항목에 내려받기 단추가 없습니다: " + card->text);

    const kelv::Instant start = window_clock(call);
    ScriptAccess<void> pressed = update_script_view_in_window(
        call.app, call.view, [](ExplorerView& view, kelv::Window&, ExplorerView::Cx& cx) { start_model_downloads(view, cx); });
    if (!pressed) co_return StepOutcome::failed(std::move(pressed.error()));

    unsigned highest = 0;
    double download_seconds = 0;
    for (;;) {
        ScriptAccess<std::optional<core::SemanticInstallState>> status =
            update_script_view(call.app, call.view, [](ExplorerView&, ExplorerView::Cx& cx) { return install_state(cx.app()); });
        if (!status) co_return StepOutcome::failed(std::move(status.error()));
        if (*status) {
            const core::SemanticInstallState& state = **status;
            if (state.kind == Kind::Running && state.total != 0)
                highest = std::max(highest, static_cast<unsigned>(state.done * 100 / state.total));
            if (state.kind == Kind::NoSpace)
                co_return StepOutcome::failed(fmt::format("공간 부족: {} > {}", state.done, state.total));
            if (state.kind == Kind::Failed)
                co_return StepOutcome::failed("받기 실패: " + problem_debug_form(state));
            if (state.kind == Kind::Finished) {
                download_seconds = std::chrono::duration<double>(window_clock(call) - start).count();
                break;
            }
        }
        if (window_clock(call) - start > millis(limit))
            co_return StepOutcome::failed(
                fmt::format("받기가 {}초 안에 끝나지 않았습니다 (최대 {}%)", limit / 1000, highest));
        // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
        kelv::Task<void> pause = call.app.timer(provision_period);
        co_await pause;
    }

    kelv::Task<std::expected<EmbeddingProof, std::string>> proving =
        call.app.background().spawn([models_root, text]() -> std::expected<EmbeddingProof, std::string> {
            std::shared_ptr<const content::Embedder> embedder =
                platform::create_embedder(models_root, platform::active_model_table());
            if (!embedder) return std::unexpected(std::string(semantic_ops_text::no_embedder));
            const Clock::time_point began = Clock::now();
            auto vector = embedder->embed_document(text);
            if (!vector) return std::unexpected(std::string(semantic_ops_text::embedding_failed));
            const std::size_t dimensions = embedder->dimensions();
            return EmbeddingProof{.vector = std::move(*vector),
                                  .dimensions = dimensions,
                                  .seconds = std::chrono::duration<double>(Clock::now() - began).count()};
        });
    std::expected<EmbeddingProof, std::string> proof = co_await proving;
    if (!proof) co_return StepOutcome::failed(std::move(proof.error()));
    float norm = 0;
    if (std::optional<std::string> failure = embedding_check_failure(proof->vector, proof->dimensions, dimension, &norm))
        co_return StepOutcome::failed(std::move(*failure));
    co_return StepOutcome::done(fmt::format("단추 {}, 받기 {:.1f}초(최대 {}%), 임베딩 {}차원 노름 {:.3f} ({:.1f}초)", card->text,
                                            download_seconds, highest, proof->dimensions, norm, proof->seconds));
}

StepOutcome semantic_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view,
                           kelv::Window&, ExplorerView::Cx& cx) {
    if (op == "semantic_mock") return StepOutcome::failed(std::string(semantic_ops_text::mock_refused));
    if (op == "semantic_prompt") return open_prompt(view, step, cx);
    if (op == "semantic_press") return press_prompt(view, step, cx);
    if (op == "expect_semantic") return expect_semantic(view, step, cx);
    return StepOutcome::not_mine();
}

} // namespace vorna::ui
