// The scripted steps on the search's media player, on a real explorer
// window over a WAV tone played on the silent clock.
#include "ui/script/search_player_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/engines/media_engines.h"
#include "ui/explorer/search_player.h"
#include "ui/script/timed_step_testing.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"

namespace vorna::ui {
namespace {

using script_testing::TimedStepTest;

class SearchPlayerSteps : public TimedStepTest {
protected:
    void SetUp() override {
        ::setenv("VORNA_AUDIO_OUTPUT", "silent", 1);
        temp.write_file("root/tone.wav", platform::make_test_tone_wav(8000, 5, 440, 0.3f));
        temp.write_file("root/tone notes.txt", "x");
        open();
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
            v.search_view.update(cx, [](SearchView& s, SearchView::Cx&) {
                s.start_worker = script_testing::search_names_as_content;
            });
        });
    }
    void TearDown() override {
        // Ends the playback and lets the poll task see it.
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_search(v, cx); });
        h.t.advance_clock(std::chrono::milliseconds(100));
        h.t.run_until_parked();
        ::unsetenv("VORNA_AUDIO_OUTPUT");
    }
    // A content search: only its hits play.
    void search_tone() {
        ASSERT_TRUE(run(R"({"op": "search_mode", "mode": "content"})").ok());
        ASSERT_TRUE(run(R"({"op": "search_text", "text": "tone"})").ok());
        for (int i = 0; i < 4; ++i) {
            h.t.advance_clock(std::chrono::milliseconds(100));
            h.t.run_until_parked();
        }
    }
    // Runs the step with real time passing beside the virtual clock, for the
    // playback's own clock to move.
    StepOutcome run_playing(std::string_view step_json) {
        const Outcome outcome = start(step_json);
        for (int ticks = 0; !*outcome && ticks < 2000; ++ticks) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            h.t.advance_clock(tick);
        }
        return outcome->value_or(StepOutcome::failed("still running"));
    }
};

TEST(SearchPlayerOpNames, OnlyTheFourWholeNames) {
    for (const char* name : {"search_player", "wait_search_player", "expect_search_no_player", "expect_search_player_still"})
        EXPECT_TRUE(is_search_player_op(name)) << name;
    for (const char* name : {"search_playe", "search_players", "wait_search_playerx", "expect_search_no_playe", "", "Search_player"})
        EXPECT_FALSE(is_search_player_op(name)) << name;
}

TEST(SearchPlayerMismatch, EachExpectationInItsOrder) {
    const core::json::JsonValue state = script_testing::json(
        R"({"path": "/r/a.wav", "kind": "audio", "moment": 2.0, "state": "paused", "position": 3.0,
            "handover": true, "bar_width": 100.0, "labels": {"toggle": "Play"}})");
    const core::json::JsonValue no_position = script_testing::json(R"({"state": "ready"})");
    struct Case {
        const char* expected;
        const core::json::JsonValue* state;
        std::optional<std::string> mismatch;
    };
    const Case cases[] = {
        {R"({})", &state, std::nullopt},
        {R"({"path": "$ROOT/a.wav", "state": "paused", "moment": 2, "position_min": 3, "position_max": 3})", &state, std::nullopt},
        {R"({"state": "playing"})", &state, R"(state: 기대 playing, 실제 "paused")"},
        {R"({"kind": "video", "state": "nope"})", &state, R"(state: 기대 nope, 실제 "paused")"},
        {R"({"kind": "video"})", &state, R"(kind: 기대 video, 실제 "audio")"},
        {R"({"handover": false})", &state, "handover: 기대 false, 실제 true"},
        {R"({"moment": 1.5})", &state, "moment: 기대 1.5, 실제 2.0"},
        {R"({"position_min": 4})", &state, "position 3.0 < 4"},
        {R"({"position_max": 1})", &state, "position 3.0 > 1"},
        {R"({"position_min": 0})", &no_position, "position null < 0"},
        {R"({"labels": {"toggle": "Pause"}})", &state, R"(labels.toggle: 기대 "Pause", 실제 "Play")"},
        {R"({"min_bar_width": 120})", &state, "진행 막대 너비 100.0 < 120"},
        {R"({"state": 3, "min_bar_width": "wide"})", &state, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search_player_mismatch(script_testing::json(c.expected), *c.state, "/r"), c.mismatch) << c.expected;
    }
}

TEST_F(SearchPlayerSteps, WrongArgumentsFailBeforeThePlayerIsTouched) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"op": "search_player"})", "command가 없습니다"},
        {R"({"op": "search_player", "command": "jump"})", "모르는 command: jump"},
        {R"({"op": "search_player", "command": "key"})", "key가 없습니다"},
        {R"({"op": "search_player", "command": "key", "key": "enter"})", "재생 조작부가 받지 않는 키: enter"},
        {R"({"op": "search_player", "command": "seek"})", "seconds가 없습니다"},
        {R"({"op": "search_player", "command": "seek_fraction"})", "fraction이 없습니다"},
        {R"({"op": "search_player", "command": "click_bar", "fraction": 1.5})", "fraction은 0~1입니다: 1.5"},
        {R"({"op": "search_player", "command": "toggle"})", "재생 조작부가 없습니다"},
    };
    for (const auto& [step, failure] : cases) EXPECT_EQ(run(step), StepOutcome::failed(failure)) << step;
    EXPECT_EQ(run(R"({"op": "expect_search_no_player"})"), StepOutcome::done());
    EXPECT_EQ(run_timed(R"({"op": "wait_search_player", "timeout_ms": 100})"),
              StepOutcome::failed("재생 조작부가 없음 (null)"));
}

TEST_F(SearchPlayerSteps, ASelectedToneOpensAPlayerThatPlaysPausesAndStandsStill) {
    search_tone();
    ASSERT_TRUE(run(R"({"op": "search_select", "name": "tone notes.txt"})").ok());
    EXPECT_EQ(run(R"({"op": "expect_search_no_player"})"), StepOutcome::done()) << "a text hit has no player";
    ASSERT_TRUE(run(R"({"op": "search_select", "name": "tone.wav"})").ok());
    const StepOutcome ready = run_timed(R"({"op": "wait_search_player", "state": "ready", "path": "$ROOT/tone.wav",
                                             "kind": "audio", "min_bar_width": 1, "timeout_ms": 1000})");
    ASSERT_TRUE(ready.ok()) << ready.text;
    EXPECT_FALSE(run(R"({"op": "expect_search_no_player"})").ok());

    const StepOutcome toggled = run(R"({"op": "search_player", "command": "toggle"})");
    ASSERT_TRUE(toggled.ok()) << toggled.text;
    EXPECT_NE(toggled.text.find(R"("state":"playing")"), std::string::npos) << toggled.text;
    const StepOutcome moving =
        run_playing(R"({"op": "wait_search_player", "state": "playing", "position_min": 0.2, "timeout_ms": 8000})");
    EXPECT_TRUE(moving.ok()) << moving.text;

    const StepOutcome key = run(R"({"op": "search_player", "command": "key", "key": "left"})");
    EXPECT_TRUE(key.ok()) << key.text;
    ASSERT_TRUE(run(R"({"op": "search_player", "command": "pause"})").ok());
    ASSERT_TRUE(run(R"({"op": "search_player", "command": "seek", "seconds": 2})").ok());
    const StepOutcome still = run_timed(R"({"op": "expect_search_player_still", "ms": 200})");
    EXPECT_TRUE(still.ok()) << still.text;
    EXPECT_NE(still.text.find(R"("position":2.0)"), std::string::npos) << still.text;

    const StepOutcome clicked = run(R"({"op": "search_player", "command": "click_bar", "fraction": 0.5})");
    ASSERT_TRUE(clicked.ok()) << clicked.text;
    EXPECT_NE(clicked.text.find(R"("position":2.5)"), std::string::npos) << clicked.text;
    const StepOutcome beyond = run(R"({"op": "search_player", "command": "seek_fraction", "fraction": 1.5})");
    EXPECT_NE(beyond.text.find(R"("position":5.0)"), std::string::npos) << "limited by the player: " << beyond.text;

    // The search's end takes the player away.
    ASSERT_TRUE(run(R"({"op": "search_clear"})").ok());
    EXPECT_EQ(run(R"({"op": "expect_search_no_player"})"), StepOutcome::done());
}

TEST_F(SearchPlayerSteps, ANewHitReplacesThePlayerAndChainsItsPlaybackToTheOldOne) {
    temp.write_file("root/tone two.wav", platform::make_test_tone_wav(8000, 5, 660, 0.3f));
    search_tone();
    ASSERT_TRUE(run(R"({"op": "search_select", "name": "tone.wav"})").ok());
    ASSERT_TRUE(run(R"({"op": "search_player", "command": "toggle"})").ok());
    platform::StopToken::Ptr first_token;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        first_token = v.search_player->player->read(cx.app()).stop_token;
    });
    ASSERT_TRUE(first_token);
    // Selecting the same hit again keeps the player.
    ASSERT_TRUE(run(R"({"op": "search_select", "name": "tone.wav"})").ok());
    EXPECT_TRUE(run(R"({"op": "wait_search_player", "state": "playing", "timeout_ms": 0})").ok());

    ASSERT_TRUE(run(R"({"op": "search_select", "name": "tone two.wav"})").ok());
    const StepOutcome fresh = run_timed(R"({"op": "wait_search_player", "path": "$ROOT/tone two.wav", "state": "ready",
                                             "handover": true, "timeout_ms": 0})");
    EXPECT_TRUE(fresh.ok()) << fresh.text;
    EXPECT_TRUE(first_token->cancelled()) << "the old playback was stopped";
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        EXPECT_EQ(v.search_player->player->read(cx.app()).stop_token, first_token) << "handed over";
    });
}

} // namespace
} // namespace vorna::ui
