// The scripted steps of the optional downloads on a real window, with the
// installs' states made up by the test through the optional downloads.
#include "ui/script/semantic_ops.h"

#include <cmath>

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "ui/script/timed_step_testing.h"
#include "ui/sheets/download_offer_sheet.h"

namespace vorna::ui {
namespace {

using A = core::SemanticAvailability;
using Kind = core::SemanticInstallState::Kind;
using core::InstallProblem;
constexpr std::uint64_t mib = 1 << 20;

class SemanticSteps : public script_testing::TimedStepTest {
protected:
    core::PromptInput states{.availability = A::download_required, .model_bytes = 300 * mib};
    int starts = 0;
    std::optional<core::SemanticInstallState> on_start; // what a start makes the install report
    vorna::testing::ScopedEnv env;

    void SetUp() override {
        open();
        h.t.app().set_global(OptionalDownloads{.states = [this] { return states; }, .start = [this] {
                                                   ++starts;
                                                   if (on_start) states.semantic_state = on_start;
                                               }});
    }
    // The redraws that follow a started download end once nothing runs.
    void TearDown() override {
        states.semantic_state.reset();
        h.t.advance_clock(std::chrono::milliseconds(300));
        h.t.run_until_parked();
    }
    void install(Kind kind, InstallProblem problem = InstallProblem::Cancelled, std::string text = {}) {
        states.semantic_state = core::SemanticInstallState{.kind = kind, .done = 1, .total = 2, .problem = problem,
                                                           .text = std::move(text)};
    }
    const sheet::DownloadOffer* offer() {
        return read().sheet ? read().sheet->get_if<sheet::DownloadOffer>() : nullptr;
    }
};

TEST_F(SemanticSteps, TheInstallStatesHaveTheirDebugFormsAndOnlyTheEndsAreTerminal) {
    const std::pair<core::SemanticInstallState, std::string> forms[] = {
        {{.kind = Kind::Checking}, "Checking"},
        {{.kind = Kind::Running, .done = 5, .total = 9}, "Running { done: 5, total: 9 }"},
        {{.kind = Kind::Finished}, "Finished"},
        {{.kind = Kind::NoSpace, .done = 7, .total = 3}, "NoSpace { need: 7, free: 3 }"},
        {{.kind = Kind::Failed, .problem = InstallProblem::Cancelled}, "Failed { problem: Cancelled }"},
        {{.kind = Kind::Failed, .problem = InstallProblem::NoTool, .text = "curl"}, R"(Failed { problem: NoTool("curl") })"},
        {{.kind = Kind::Failed, .problem = InstallProblem::Network, .text = "a \"b\""},
         R"(Failed { problem: Network("a \"b\"") })"},
    };
    for (const auto& [state, form] : forms) EXPECT_EQ(semantic_state_debug_form(state), form);
    EXPECT_EQ(semantic_status_debug_form(std::nullopt), "None");
    EXPECT_EQ(semantic_status_debug_form(core::SemanticInstallState{.kind = Kind::Finished}), "Some(Finished)");
    EXPECT_FALSE(semantic_terminal_name({.kind = Kind::Running}));
    EXPECT_EQ(semantic_terminal_name({.kind = Kind::NoSpace}), "no_space");
}

TEST_F(SemanticSteps, WaitSemanticEndsOnTheExpectedEndOrSaysWhatItSaw) {
    EXPECT_EQ(run_timed(R"({"op": "wait_semantic", "timeout_ms": 1500})"),
              StepOutcome::failed("받기가 1초 안에 끝나지 않았습니다: None"));
    install(Kind::Running);
    EXPECT_EQ(run_timed(R"({"op": "wait_semantic", "timeout_ms": 0})"),
              StepOutcome::failed("받기가 0초 안에 끝나지 않았습니다: Some(Running { done: 1, total: 2 })"));

    // The install ends while the step waits.
    const Outcome waiting = start(R"({"op": "wait_semantic", "state": 7})");
    h.t.advance_clock(std::chrono::milliseconds(300));
    EXPECT_FALSE(*waiting);
    install(Kind::Finished);
    EXPECT_EQ(finish(waiting), StepOutcome::done("Some(Finished)")) << "a state that is no text counts as absent";

    install(Kind::Failed);
    EXPECT_EQ(run_timed(R"({"op": "wait_semantic", "state": "failed"})"),
              StepOutcome::done("Some(Failed { problem: Cancelled })"));
    EXPECT_EQ(run_timed(R"({"op": "wait_semantic", "state": ""})"),
              StepOutcome::failed("받기 결과 Some(Failed { problem: Cancelled }) != "));
}

TEST_F(SemanticSteps, ThePromptOpensOnRequestAndItsButtonsDoWhatTheySay) {
    EXPECT_EQ(run(R"({"op": "semantic_mock"})"), StepOutcome::failed("semantic_mock은 debug 빌드에서만 쓴다"));
    EXPECT_EQ(run(R"({"op": "semantic_prompt"})"), StepOutcome::failed("reason은 start 또는 search입니다: None"));
    EXPECT_EQ(run(R"({"op": "semantic_prompt", "reason": 1})"), StepOutcome::failed("reason은 start 또는 search입니다: None"));
    EXPECT_EQ(run(R"({"op": "semantic_prompt", "reason": "later"})"),
              StepOutcome::failed(R"(reason은 start 또는 search입니다: Some("later"))"));
    EXPECT_EQ(run(R"({"op": "semantic_press", "button": "boom"})"), StepOutcome::failed(R"(모르는 단추 "boom")"));
    EXPECT_EQ(run(R"({"op": "semantic_press", "button": "close"})"), StepOutcome::failed("설치 안내 모달이 열려 있지 않습니다"));
    EXPECT_EQ(run(R"({"op": "expect_semantic", "buttons": []})"), StepOutcome::failed("설치 안내 모달이 열려 있지 않습니다"));

    // A scripted run opens it only through its own step.
    env.set("VORNA_UI_SCRIPT", "");
    EXPECT_EQ(run(R"({"op": "semantic_prompt", "reason": "search"})"), StepOutcome::done("Search"));
    ASSERT_TRUE(offer());
    EXPECT_TRUE(offer()->requested);
    EXPECT_EQ(run(R"({"op": "expect_semantic", "buttons": ["close", "install"], "have": "no_model"})"),
              StepOutcome::done(R"(have no_model, buttons ["close", "install"])"));
    EXPECT_EQ(run(R"({"op": "semantic_press", "button": "install"})"), StepOutcome::done("install"));
    EXPECT_EQ(starts, 1);

    install(Kind::Running);
    EXPECT_EQ(run(R"({"op": "semantic_press", "button": "install"})"),
              StepOutcome::failed(R"(모달에 install 단추가 없습니다: ["close"])"));
    EXPECT_EQ(run(R"({"op": "semantic_press", "button": "close"})"), StepOutcome::done("close"));
    EXPECT_FALSE(read().sheet);

    // Started without a request, Don't Show Again is offered and saved.
    states.semantic_state.reset();
    EXPECT_EQ(run(R"({"op": "semantic_prompt", "reason": "start"})"), StepOutcome::done("Start"));
    ASSERT_TRUE(offer());
    EXPECT_EQ(run(R"({"op": "semantic_press", "button": "never"})"), StepOutcome::done("never"));
    EXPECT_FALSE(read().sheet);
    EXPECT_EQ(run(R"({"op": "expect_semantic", "prompt_off": true})"), StepOutcome::done("prompt_off true"));
    EXPECT_EQ(run(R"({"op": "expect_semantic", "prompt_off": false})"), StepOutcome::failed("다시 보지 않기 true != false"));
    EXPECT_NE(script_testing::file_text(temp / "data/explorer/index-settings.json").find("semantic_prompt_off"),
              std::string::npos);
}

TEST_F(SemanticSteps, TheChecksReadTheCardsLineAndTheOpenOffer) {
    EXPECT_EQ(run(R"({"op": "expect_semantic", "have": "all"})"), StepOutcome::failed("갖춘 것 no_model != all"));
    EXPECT_EQ(run(R"({"op": "expect_semantic", "ffmpeg_missing": true})"), StepOutcome::failed("FFmpeg 없음 false != true"));
    EXPECT_EQ(run(R"({"op": "expect_semantic", "text_present": ["Model download required", 3]})"),
              StepOutcome::done("text_present 2")) << "the card's line is read with no sheet open";
    EXPECT_EQ(run(R"({"op": "expect_semantic", "text_absent": ["required"]})"),
              StepOutcome::failed(R"x("required"가 보입니다: Model download required (about 300MB))x"));
    EXPECT_EQ(run(R"({"op": "expect_semantic", "text_present": ["Nope"]})"),
              StepOutcome::failed(R"x("Nope"가 없습니다: ["Model download required (about 300MB)"])x"));
    EXPECT_EQ(run(R"({"op": "expect_semantic"})"), StepOutcome::done(""));

    EXPECT_EQ(expect(R"("index_model_text": "download required", "index_model_text_absent": ["Installed"])"),
              StepOutcome::done(R"(index_model_text "download required")"));
    EXPECT_EQ(expect(R"("index_model_text": "Installed")"),
              StepOutcome::failed(R"x(의미 검색 항목 문구 "Model download required (about 300MB)"에 "Installed"가 없습니다)x"));
    EXPECT_EQ(expect(R"("index_model_text": "Model", "index_model_text_absent": [1, "300MB"])"),
              StepOutcome::failed(
                  R"x(의미 검색 항목 문구 "Model download required (about 300MB)"에 "300MB"가 보입니다)x"));

    states.availability = A::installed;
    states.ffmpeg_needed = true;
    states.ffmpeg_bytes = 80 * mib;
    EXPECT_EQ(run(R"({"op": "expect_semantic", "have": "all", "ffmpeg_missing": true})"),
              StepOutcome::done("have all, ffmpeg_missing true"));
}

TEST_F(SemanticSteps, ProvisionNeedsItsOwnDataFolderAndACardThatOffersTheDownload) {
    env.set("VORNA_DATA_DIR", std::nullopt);
    EXPECT_EQ(run_timed(R"({"op": "semantic_provision"})"),
              StepOutcome::failed("semantic_provision은 VORNA_DATA_DIR가 필요합니다(실제 앱 데이터에 받지 않는다)"));
    EXPECT_EQ(starts, 0);

    env.set("VORNA_DATA_DIR", (temp / "data").string());
    states.availability = A::installed;
    EXPECT_EQ(run_timed(R"({"op": "semantic_provision"})"),
              StepOutcome::failed("의미 검색 항목에 내려받기 단추가 없습니다: Installed"));

    states.availability = A::download_required;
    install(Kind::NoSpace);
    EXPECT_EQ(run_timed(R"({"op": "semantic_provision"})"), StepOutcome::failed("공간 부족: 1 > 2"));
    EXPECT_EQ(starts, 1);
    install(Kind::Failed, InstallProblem::Network, "refused");
    EXPECT_EQ(run_timed(R"({"op": "semantic_provision"})"), StepOutcome::failed(R"(받기 실패: Network("refused"))"));
    states.semantic_state.reset();
    on_start = core::SemanticInstallState{.kind = Kind::Running, .done = 1, .total = 2};
    EXPECT_EQ(run_timed(R"({"op": "semantic_provision", "timeout_ms": 600})"),
              StepOutcome::failed("받기가 0초 안에 끝나지 않았습니다 (최대 50%)"));
}

TEST(EmbeddingCheck, TheLengthAndANormNearOneAreRequired) {
    const auto unit = [](std::size_t size, float norm) {
        std::vector<float> vector(size, 0.0f);
        vector[0] = norm;
        return vector;
    };
    EXPECT_EQ(embedding_check_failure(unit(768, 1.0f), 768, 256), "임베딩 차원 768(보고 768)이 기대 256와 다릅니다");
    EXPECT_EQ(embedding_check_failure(unit(256, 1.0f), 255, 256), "임베딩 차원 256(보고 255)이 기대 256와 다릅니다");
    EXPECT_FALSE(embedding_check_failure(unit(256, 0.9995f), 256, 256));
    EXPECT_EQ(embedding_check_failure(unit(256, 0.998f), 256, 256), "임베딩 값이 올바르지 않습니다(노름 0.998)");
    std::vector<float> broken = unit(4, 1.0f);
    broken[3] = std::nanf("");
    EXPECT_TRUE(embedding_check_failure(broken, 4, 4));
}

} // namespace
} // namespace vorna::ui
