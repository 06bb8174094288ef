// The scripted steps of the optional search downloads: waiting for the
// model install, downloading the models into a test data folder and proving
// them with one embedding, opening and answering the download offer, and the
// checks of the semantic search card and the offer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/update/component_states.h"
#include "kelv/executor/task.h"
#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace semantic_ops_text {
inline constexpr std::string_view mock_refused = "semantic_mock은 debug 빌드에서만 쓴다";
inline constexpr std::string_view no_data_folder = "데이터 폴더가 없습니다";
inline constexpr std::string_view needs_data_dir =
    "semantic_provision은 VORNA_DATA_DIR가 필요합니다(실제 앱 데이터에 받지 않는다)";
inline constexpr std::string_view no_offer = "설치 안내 모달이 열려 있지 않습니다";
inline constexpr std::string_view no_embedder = "임베더를 만들지 못했습니다(모델 확인 실패)";
inline constexpr std::string_view embedding_failed = "임베딩 계산에 실패했습니다";
} // namespace semantic_ops_text

// "Checking", "Running { done: 1, total: 2 }", "Failed { problem: NoTool(\"curl\") }", ...
std::string semantic_state_debug_form(const core::SemanticInstallState& state);
// "None", or "Some(...)" around the state's form.
std::string semantic_status_debug_form(const std::optional<core::SemanticInstallState>& status);
// "finished", "no_space" or "failed"; none while the install goes on.
std::optional<std::string_view> semantic_terminal_name(const core::SemanticInstallState& state);

// The embedding's check: its length and reported dimensions against the
// expected one, then a finite norm within 0.001 of 1. None: it passes; else
// the failure. The norm is summed in order in 32-bit floats.
std::optional<std::string> embedding_check_failure(const std::vector<float>& vector, std::size_t reported,
                                                   std::uint64_t expected, float* norm_out = nullptr);

kelv::Task<StepOutcome> run_wait_semantic_step(StepCall call);
kelv::Task<StepOutcome> run_semantic_provision_step(StepCall call);
// semantic_prompt, semantic_press, expect_semantic and semantic_mock.
StepOutcome semantic_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                           kelv::Window& window, ExplorerView::Cx& cx);

// The card's status line as the disk and the install say now.
std::string current_model_status_line(const kelv::App& app, core::UiLanguage language);

} // namespace vorna::ui
