// The media player on the kelv test platform with its virtual clock: real
// playbacks of a WAV tone on the silent clock (the built-in decoder needs no
// ffmpeg), the engine's start swapped where a test must hold a start back.
#include "ui/player/media_player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/json/json_writer.h"
#include "kelv/testing/test_app.h"
#include "platform/engines/media_engines.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "ui/player/media_player_labels.h"

namespace vorna::ui {
namespace {

using core::PlayerCommand;
using Kind = core::PlaybackStatus::Kind;
using platform::playback::PlaybackRequest;
using platform::playback::VideoFrame;
using namespace std::chrono_literals;

class MediaPlayerTest : public ::testing::Test {
protected:
    vorna::testing::TempFolder temp;
    kelv::TestApp t;
    std::optional<kelv::Entity<MediaPlayer>> player;
    kelv::WindowId window{};
    std::vector<PlaybackRequest> requests;

    // A poll task still waiting on its timer would outlive the app: the next poll ends it.
    void TearDown() override {
        if (!player) return;
        update([](MediaPlayer& p, MediaPlayer::Cx&) { p.stop_playback(); });
        poll();
    }

    std::string tone(double seconds = 5) {
        return temp.write_file("tone.wav", platform::make_test_tone_wav(8000, seconds, 440, 0.3f)).string();
    }

    // A player in a window of its own, with no ffmpeg unless one is given.
    void open(MediaItem item, std::optional<std::filesystem::path> ffmpeg = std::nullopt,
              platform::StopToken::Ptr handover = nullptr) {
        player = t.app().new_entity<MediaPlayer>([&](MediaPlayer::Cx& cx) {
            MediaPlayer opened = MediaPlayer::open(item, handover, uikit::Palette::for_mode(false),
                                                        core::UiLanguage::English, {}, ffmpeg, cx);
            opened.silent = true;
            opened.start_engine = [this](PlaybackRequest request) {
                requests.push_back(request);
                return platform::playback::start_playback(std::move(request));
            };
            return opened;
        });
        window = t.open_view({480, 400}, *player);
        update([&](MediaPlayer& p, MediaPlayer::Cx&) { p.window = window; });
    }
    template <class F> void update(F&& f) { player->update(t.app(), f); }
    const MediaPlayer& read() { return player->read(t.app()); }
    void command(PlayerCommand code, double value = 0) {
        update([&](MediaPlayer& p, MediaPlayer::Cx& cx) { p.apply_command(code, value, cx); });
    }
    // One poll period on the virtual clock, the engine having had `real` to play.
    void poll(std::chrono::milliseconds real = 0ms) {
        if (real > 0ms) std::this_thread::sleep_for(real);
        t.advance_clock(40ms);
        t.run_until_parked();
    }
    std::string state_text() { return core::json::to_json_compact(read().state_json()).value_or(""); }
};

TEST(MediaTimeText, WholeSecondsMinutesAndHours) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},         {7, "0:07"},         {59.9, "0:59"},   {725, "12:05"}, {3599, "59:59"},
        {3600, "1:00:00"},   {3723, "1:02:03"},   {36000, "10:00:00"}, {-4, "0:00"}, {std::nan(""), "0:00"},
        {1.0 / 0.0, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(media_time_text(seconds), text) << seconds;
}

TEST(MediaTimeLabel, NamesAndTheMatchLineInEachLanguage) {
    core::PlaybackState state;
    state.start_at = 100;
    state.position = 100;
    struct Case {
        core::UiLanguage language;
        const char *group, *seek, *back, *toggle, *restart, *moment;
    };
    const Case cases[] = {
        {core::UiLanguage::Korean, "미디어 재생", "재생 위치", "10초 뒤로", "재생", "구간 처음으로", "맞은 구간 1:40~2:00"},
        {core::UiLanguage::English, "Media playback", "Playback position", "Back 10 seconds", "Play", "Back to segment",
         "Matched segment 1:40~2:00"},
        {core::UiLanguage::Japanese, "メディア再生", "再生位置", "10秒戻る", "再生", "区間の先頭へ", "一致した区間 1:40~2:00"},
        {core::UiLanguage::Spanish, "Reproducción multimedia", "Posición de reproducción", "Atrás 10 segundos", "Reproducir",
         "Al inicio del tramo", "Tramo coincidente 1:40~2:00"},
        {core::UiLanguage::French, "Lecture multimédia", "Position de lecture", "Reculer de 10 secondes", "Lire",
         "Début du passage", "Passage trouvé 1:40~2:00"},
        {core::UiLanguage::German, "Medienwiedergabe", "Wiedergabeposition", "10 Sekunden zurück", "Abspielen",
         "Zum Abschnittsanfang", "Gefundener Abschnitt 1:40~2:00"},
    };
    for (const Case& c : cases) {
        const MediaPlayerLabels labels = media_time_label(state, core::MediaKind::Video, c.language);
        EXPECT_EQ(labels.group, c.group);
        EXPECT_EQ(labels.seek, c.seek);
        EXPECT_EQ(labels.back, c.back);
        EXPECT_EQ(labels.toggle, c.toggle);
        EXPECT_EQ(labels.restart, c.restart);
        EXPECT_EQ(labels.moment_label, c.moment);
        EXPECT_EQ(labels.value, "1:40") << "no duration yet: the position alone";
        EXPECT_FALSE(labels.fraction);
        EXPECT_FALSE(labels.moment_band);
    }
}

TEST(MediaTimeLabel, TheRangeStopsAtTheEndAndTheBandCoversIt) {
    core::PlaybackState state;
    state.start_at = 100;
    state.position = 50;
    state.duration = 110;
    EXPECT_EQ(media_time_label(state, core::MediaKind::Audio, core::UiLanguage::English).moment_label,
              "Matched segment 1:40~1:50");
    state.duration = 90;
    EXPECT_EQ(media_time_label(state, core::MediaKind::Audio, core::UiLanguage::English).moment_label,
              "Matched segment 1:40~1:40");
    state.duration = 200;
    const MediaPlayerLabels labels = media_time_label(state, core::MediaKind::Audio, core::UiLanguage::English);
    EXPECT_EQ(labels.value, "0:50 / 3:20");
    EXPECT_EQ(labels.fraction, 0.25f);
    ASSERT_TRUE(labels.moment_band);
    EXPECT_FLOAT_EQ(labels.moment_band->first, 0.5f);
    EXPECT_FLOAT_EQ(labels.moment_band->second, 0.6f);
    state.status = core::PlaybackStatus::failed(core::PlaybackFailure::NoOutput);
    const MediaPlayerLabels failed = media_time_label(state, core::MediaKind::Audio, core::UiLanguage::English);
    EXPECT_EQ(failed.failure_text, "The audio output device cannot be opened.");
    EXPECT_EQ(failed.toggle, "Play");
}

TEST(SilentAudio, OnlyTheExactWordAsksForTheSilentClock) {
    EXPECT_TRUE(silent_audio_requested("silent"));
    EXPECT_FALSE(silent_audio_requested("Silent"));
    EXPECT_FALSE(silent_audio_requested(" silent"));
    EXPECT_FALSE(silent_audio_requested("silent "));
    EXPECT_FALSE(silent_audio_requested(""));
    EXPECT_FALSE(silent_audio_requested(nullptr));
}

TEST_F(MediaPlayerTest, AToneStartsPlaysToItsEndAndThePollTaskEndsWithIt) {
    open({.path = tone(0.3), .kind = core::MediaKind::Audio});
    EXPECT_FALSE(read().poster) << "audio has no poster";
    EXPECT_EQ(read().state_json().find("state")->as_string(), "ready");
    EXPECT_EQ(read().state_json().find("bar_width")->as_double(), 464.0) << "laid out in the first frame";
    command(PlayerCommand::Toggle);
    EXPECT_TRUE(read().pending);
    t.run_until_parked();
    ASSERT_TRUE(read().engine) << state_text();
    EXPECT_TRUE(read().polling);
    EXPECT_TRUE(requests.at(0).silent);
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (read().core.status.kind == Kind::Playing && std::chrono::steady_clock::now() < deadline) poll(20ms);
    EXPECT_EQ(read().core.status.kind, Kind::Ended) << state_text();
    EXPECT_FALSE(read().engine);
    EXPECT_FALSE(read().polling) << "the poll after the end stops the task";
    ASSERT_TRUE(read().core.duration);
    EXPECT_NEAR(*read().core.duration, 0.3, 0.05);
    EXPECT_EQ(read().core.position, *read().core.duration);
    EXPECT_EQ(t.dispatcher().pending_timers(), 0u) << "no poll task left";

    // Playing again makes a new start and a new poll task.
    command(PlayerCommand::Toggle);
    t.run_until_parked();
    EXPECT_TRUE(read().engine);
    EXPECT_TRUE(read().polling);
    EXPECT_EQ(read().core.generation, 2u);
    EXPECT_EQ(requests.at(1).start, 0.0) << "from the start again";
}

TEST_F(MediaPlayerTest, PlayPausePlayInstallsOnlyTheSecondStartAndOnePollTask) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    command(PlayerCommand::Toggle);
    command(PlayerCommand::Toggle);
    EXPECT_FALSE(read().pending) << "the pause cancelled the start";
    command(PlayerCommand::Toggle);
    t.run_until_parked();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].cancel->load()) << "the first start was told to give up";
    EXPECT_TRUE(requests[0].token->cancelled());
    ASSERT_TRUE(read().engine);
    EXPECT_EQ(read().core.generation, 2u);
    EXPECT_EQ(t.dispatcher().pending_timers(), 1u) << "one poll task";
    EXPECT_EQ(requests[1].token, read().stop_token) << "the second start's token is the player's";
}

TEST_F(MediaPlayerTest, ALateOrStaleStartIsDroppedAndStopped) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    // Held back: the start's result is handed over by hand.
    update([&](MediaPlayer& p, MediaPlayer::Cx&) {
        p.start_engine = [](PlaybackRequest) -> PlaybackStartResult { return std::unexpected(core::PlaybackFailure::Unreadable); };
    });
    command(PlayerCommand::Toggle);
    const std::uint64_t first = read().core.generation;
    command(PlayerCommand::Pause);
    auto late = platform::playback::start_playback(
        {.path = tone(), .cancel = std::make_shared<std::atomic<bool>>(false), .token = platform::StopToken::new_linked(nullptr), .silent = true});
    ASSERT_TRUE(late);
    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) { p.finish_start(first, std::move(late), cx); });
    EXPECT_FALSE(read().engine) << "a handle after a pause is not installed";
    EXPECT_EQ(read().core.status.kind, Kind::Paused);

    // A failure for the current start fails the player; one for an older start changes nothing.
    command(PlayerCommand::Toggle);
    const std::uint64_t second = read().core.generation;
    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) {
        p.finish_start(first, std::unexpected(core::PlaybackFailure::NoOutput), cx);
    });
    EXPECT_EQ(read().core.status.kind, Kind::Playing);
    EXPECT_TRUE(read().pending);
    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) {
        p.finish_start(second, std::unexpected(core::PlaybackFailure::Unreadable), cx);
    });
    EXPECT_EQ(read().state_json().find("state")->as_string(), "failed");
    EXPECT_EQ(read().state_json().find("failure")->as_string(), "unreadable");
    EXPECT_FALSE(read().pending);
    t.run_until_parked();
}

TEST_F(MediaPlayerTest, ClosingTheWindowWhileAStartRunsStopsTheEngineAsItComesBack) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    command(PlayerCommand::Toggle);
    t.app().close_window(window);
    t.run_until_parked();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(read().engine);
    EXPECT_FALSE(read().polling) << "no poll task started";
    EXPECT_TRUE(read().pending) << "the result never reached the player";
}

TEST_F(MediaPlayerTest, CommandEdgesThroughThePlayer) {
    open({.moment = 2, .path = tone(), .kind = core::MediaKind::Audio});
    EXPECT_EQ(read().core.position, 2.0) << "opens at the moment";
    // Restart while ready only moves the position; no start.
    command(PlayerCommand::Skip, 1);
    command(PlayerCommand::Restart);
    EXPECT_EQ(read().core.position, 2.0);
    EXPECT_TRUE(requests.empty());
    // Restart while playing starts again at the moment, with a new generation.
    command(PlayerCommand::Toggle);
    t.run_until_parked();
    command(PlayerCommand::Restart);
    t.run_until_parked();
    EXPECT_EQ(read().core.generation, 2u);
    EXPECT_EQ(requests.back().start, 2.0);
    // Toggle on a failed player retries.
    update([&](MediaPlayer& p, MediaPlayer::Cx&) {
        p.core.status = core::PlaybackStatus::failed(core::PlaybackFailure::NoDecoder);
        p.engine.reset();
    });
    command(PlayerCommand::Toggle);
    t.run_until_parked();
    EXPECT_EQ(read().core.status.kind, Kind::Playing);
    EXPECT_TRUE(read().engine);
    // A seek fraction without a duration does nothing.
    update([&](MediaPlayer& p, MediaPlayer::Cx&) { p.core.duration.reset(); });
    const double before = read().core.position;
    command(PlayerCommand::SeekFraction, 0.5);
    EXPECT_EQ(read().core.position, before);
}

TEST_F(MediaPlayerTest, APollTakesTheDurationOnlyWhenItIsPositive) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    command(PlayerCommand::Toggle);
    t.run_until_parked();
    // The position moves once the silent clock has taken the decoder's first
    // samples, which a busy machine may reach late: polls go on until it has.
    EXPECT_TRUE(vorna::testing::eventually([&] {
        poll();
        return read().core.position > 0.0;
    })) << state_text();
    ASSERT_TRUE(read().core.duration);
    EXPECT_NEAR(*read().core.duration, 5.0, 0.05);
}

TEST_F(MediaPlayerTest, APosterOnlyFillsAnEmptyStageAndARedFrameShowsRed) {
    open({.path = tone(), .kind = core::MediaKind::Video});
    EXPECT_FALSE(read().poster) << "no poster without ffmpeg";
    EXPECT_TRUE(t.bounds_of(window, "player-stage"));
    VideoFrame red{.bgra = std::string(480 * 270 * 4, '\0'), .seconds = 1.5, .width = 480, .height = 270};
    for (std::size_t at = 0; at < red.bgra.size(); at += 4) {
        red.bgra[at + 2] = static_cast<char>(255); // red in B G R A
        red.bgra[at + 3] = static_cast<char>(255);
    }
    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) { p.accept_poster_frame(red, cx); });
    t.run_until_parked();
    EXPECT_EQ(read().state_json().find("picture")->as_double(), 1.5);
    const kelv::Bounds stage = *t.bounds_of(window, "player-stage");
    const std::vector<std::uint8_t>& frame = t.platform_window(window).last_frame();
    const int x = static_cast<int>(stage.origin.x + stage.size.width / 2);
    const int y = static_cast<int>(stage.origin.y + stage.size.height / 2);
    const std::size_t at = (static_cast<std::size_t>(y) * t.platform_window(window).frame_width() + x) * 4;
    EXPECT_LT(frame.at(at), 20) << "blue";
    EXPECT_LT(frame.at(at + 1), 20) << "green";
    EXPECT_GT(frame.at(at + 2), 235) << "red";

    // A later poster is dropped: the stage keeps the picture it shows.
    VideoFrame other = red;
    other.seconds = 3;
    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) { p.accept_poster_frame(other, cx); });
    EXPECT_EQ(read().state_json().find("picture")->as_double(), 1.5);
}

TEST_F(MediaPlayerTest, AVideoWithFfmpegShowsAPosterAtItsMoment) {
    const std::string clip = (temp / "clip.mp4").string();
    ASSERT_EQ(std::system(("/usr/bin/ffmpeg -v error -y -f lavfi -i testsrc=size=320x180:rate=10:duration=3 -pix_fmt yuv420p '" +
                           clip + "'").c_str()),
              0);
    open({.moment = 1, .path = clip, .kind = core::MediaKind::Video}, "/usr/bin/ffmpeg");
    t.run_until_parked();
    EXPECT_FALSE(read().poster) << "the job ended";
    ASSERT_TRUE(read().picture) << state_text();
    EXPECT_EQ(read().picture->width, 480u);
    EXPECT_NEAR(read().picture->seconds, 1.0, 0.2);
}

TEST_F(MediaPlayerTest, TheStateReportAfterEachCommand) {
    // The token of a playback that is over, as a released player hands it on.
    platform::StopToken::Ptr handover = platform::StopToken::new_linked(nullptr);
    platform::StopToken::cancel(handover, false);
    open({.path = tone(), .kind = core::MediaKind::Audio}, std::nullopt, handover);
    const std::string ready = state_text();
    EXPECT_EQ(ready.substr(0, ready.find("\"path\":") + 7), "{\"path\":");
    const core::json::JsonValue state = read().state_json();
    std::vector<std::string> keys;
    for (const core::json::JsonMember& member : state.as_object()) keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "kind", "moment", "state", "failure", "position", "duration",
                                              "generation", "engine", "starting", "handover", "poster", "picture",
                                              "bar_width", "labels"}));
    EXPECT_EQ(state.find("kind")->as_string(), "audio");
    EXPECT_TRUE(state.find("moment")->is_null());
    EXPECT_TRUE(state.find("handover")->as_bool()) << "the hand-over token";
    EXPECT_EQ(core::json::to_json_compact(*state.find("labels")).value_or(""),
              R"({"group":"Media playback","seek":"Playback position","toggle":"Play","restart":"Back to start",)"
              R"("back":"Back 10 seconds","forward":"Forward 10 seconds","value":"0:00"})");
    command(PlayerCommand::Toggle);
    EXPECT_EQ(read().state_json().find("starting")->as_bool(), true);
    EXPECT_EQ(read().state_json().find("state")->as_string(), "playing");
    t.run_until_parked();
    EXPECT_EQ(read().state_json().find("engine")->as_bool(), true);
    EXPECT_EQ(read().state_json().find("labels")->find("toggle")->as_string(), "Pause");
    command(PlayerCommand::Pause);
    EXPECT_EQ(read().state_json().find("state")->as_string(), "paused");
    EXPECT_EQ(read().state_json().find("engine")->as_bool(), false);
    command(PlayerCommand::Seek, 3);
    EXPECT_EQ(read().state_json().find("position")->as_double(), 3.0);
    EXPECT_EQ(read().state_json().find("generation")->as_unsigned(), 1u);
}

TEST_F(MediaPlayerTest, TheViewNamesItsPartsAndTakesTheKeys) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    EXPECT_FALSE(t.bounds_of(window, "player-stage")) << "audio has no stage";
    std::map<std::string, std::pair<std::string, std::string>> named;
    std::map<std::string, std::string> values;
    for (const kelv::AccessibilityNode& n : t.window(window).accessibility_tree().nodes) {
        named[n.element_id] = {n.role, n.label};
        values[n.element_id] = n.value;
    }
    EXPECT_EQ(values["player-seek"], "0:00") << "the slider's value is the time text";
    EXPECT_EQ(named["player"], (std::pair<std::string, std::string>{"group", "Media playback"}));
    EXPECT_EQ(named["player-seek"], (std::pair<std::string, std::string>{"slider", "Playback position"}));
    EXPECT_EQ(named["player-toggle"], (std::pair<std::string, std::string>{"button", "Play"}));
    EXPECT_EQ(named["player-restart"].second, "Back to start");
    EXPECT_EQ(named["player-back"].second, "Back 10 seconds");
    EXPECT_EQ(named["player-forward"].second, "Forward 10 seconds");
    EXPECT_EQ(named["player-position"].second, "0:00");

    update([&](MediaPlayer& p, MediaPlayer::Cx&) {
        p.core.duration = 200;
        p.focus.focus(t.window(window));
    });
    t.run_until_parked();
    t.key(window, "right");
    EXPECT_EQ(read().core.position, 5.0);
    t.key(window, "ctrl-left");
    EXPECT_EQ(read().core.position, 5.0) << "a modifier leaves the key to the window";
    t.key(window, "left");
    t.key(window, "left");
    EXPECT_EQ(read().core.position, 0.0);
    t.key(window, "end");
    EXPECT_EQ(read().core.position, 200.0);
    t.key(window, "home");
    EXPECT_EQ(read().core.position, 0.0);
    t.key(window, "space");
    EXPECT_EQ(read().core.status.kind, Kind::Playing);
    t.run_until_parked();
    t.key(window, "space");
    EXPECT_EQ(read().core.status.kind, Kind::Paused);

    // A click on the bar seeks to the fraction under the pointer.
    const kelv::Bounds bar = *t.bounds_of(window, "player-seek");
    t.click(window, {bar.origin.x + bar.size.width / 4, bar.origin.y + bar.size.height / 2});
    EXPECT_NEAR(read().core.position, 50.0, 0.01);
    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) { EXPECT_TRUE(p.seek_from_bar(1.0f, cx)); });
    EXPECT_EQ(read().core.position, 200.0);
}

TEST_F(MediaPlayerTest, TheSeekBarsRangeIsTheDurationAndItsAccessibleStepsSkipTenSeconds) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    const auto seek_node = [&]() -> std::optional<kelv::AccessibilityNode> {
        for (const kelv::AccessibilityNode& n : t.window(window).accessibility_tree().nodes)
            if (n.element_id == "player-seek") return n;
        return std::nullopt;
    };
    ASSERT_TRUE(seek_node());
    EXPECT_FALSE(seek_node()->range) << "no span before the length is known";

    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) {
        p.core.duration = 200;
        cx.notify();
    });
    t.run_until_parked();
    EXPECT_EQ(seek_node()->range, (kelv::AccessibleRange{0, 200, 10}));
    struct Case {
        const char* action;
        double to;
    };
    // From 0: on by ten, back by ten, and never below the start.
    for (const Case& c : {Case{"increment", 10}, Case{"increment", 20}, Case{"decrement", 10}, Case{"decrement", 0},
                          Case{"decrement", 0}}) {
        t.platform_window(window).simulate_accessibility_action(seek_node()->id, c.action);
        t.run_until_parked();
        EXPECT_EQ(read().core.position, c.to) << c.action;
    }
    EXPECT_EQ(seek_node()->value, "0:00 / 3:20");
}

TEST_F(MediaPlayerTest, AButtonShowsItsTooltipAboveItWhileThePointerRestsOnIt) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    const kelv::Bounds toggle = *t.bounds_of(window, "player-toggle");
    EXPECT_FALSE(t.bounds_of(window, "player-toggle-tooltip"));
    t.mouse_move(window, toggle.center());
    const std::optional<kelv::Bounds> tip = t.bounds_of(window, "player-toggle-tooltip");
    ASSERT_TRUE(tip) << "the pointer on the button shows its tooltip";
    EXPECT_LT(tip->origin.y + tip->size.height, toggle.origin.y + 1) << "above the button";
    EXPECT_GT(tip->size.width, toggle.size.width) << "the text on one line, wider than the button";
    EXPECT_FALSE(t.bounds_of(window, "player-back-tooltip")) << "one tooltip at a time";
    const kelv::Bounds back = *t.bounds_of(window, "player-back");
    t.mouse_move(window, back.center());
    EXPECT_FALSE(t.bounds_of(window, "player-toggle-tooltip"));
    EXPECT_TRUE(t.bounds_of(window, "player-back-tooltip"));
    t.mouse_move(window, {2, 2});
    EXPECT_FALSE(t.bounds_of(window, "player-back-tooltip")) << "gone with the pointer";
}

TEST_F(MediaPlayerTest, ASeekFromTheBarBeforeItsFirstLayoutDoesNothing) {
    open({.path = tone(), .kind = core::MediaKind::Audio});
    update([&](MediaPlayer& p, MediaPlayer::Cx& cx) {
        *p.seek_bar = {};
        p.core.duration = 10;
        EXPECT_FALSE(p.seek_from_bar(0.5f, cx));
    });
    EXPECT_EQ(read().core.position, 0.0);
}

} // namespace
} // namespace vorna::ui
