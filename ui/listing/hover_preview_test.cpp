// The hover preview of video tiles on a real explorer window of the kelv
// test platform: the dwell, the engine's start and tick on the virtual
// clock, stills of the distribution's ffmpeg from videos made here.
#include "ui/listing/hover_preview.h"

#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "core/screen/screen_command.h"
#include "platform/media/ffmpeg_commands.h"
#include "platform/mounts/child_process.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/listing/video_durations.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;

class HoverPreviewTest : public vorna::testing::TempFolderTest {
  protected:
    ui::testing::ExplorerHarness h{temp / "data", {.background_threads = 2}};
    std::filesystem::path folder = temp.make_folder("videos");
    kelv::Entity<ExplorerView> view;
    const platform::FfmpegPaths system_tools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};

    std::string clip(std::string_view name, double seconds) {
        const std::string path = (folder / name).string();
        platform::ChildStart start{.argv = platform::make_test_video_args(seconds, path)};
        start.argv.insert(start.argv.begin(), "/usr/bin/ffmpeg");
        const auto run = platform::run_captured(start, std::chrono::steady_clock::now() + vorna::testing::event_patience);
        EXPECT_TRUE(run && run->status == 0) << "ffmpeg could not make " << path;
        return path;
    }
    void open(core::ViewMode mode = core::ViewMode::gallery) {
        h.answer_ffmpeg(system_tools);
        view = h.open(folder.string());
        h.dispatch(view, core::ScreenCommand{core::ScreenCommand::SetViewMode{mode}});
    }
    bool hover_starting() { return state().starting.has_value() || state().engine != nullptr; }
    // A tick loop still waiting on the test clock would outlive the test: the
    // hover ends and the loop is let run out.
    void TearDown() override {
        if (!view) return;
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { begin_hover_preview(v, hover_state(v).hover.end(), cx); });
        play_until([&] { return !state().ticking && !state().starting; });
        advance(hover_tick_period);
    }
    HoverPreviewState& state() { return *h.read(view).hover_preview_state; }
    core::json::JsonValue json() {
        core::json::JsonValue value;
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { value = hover_preview_json(v, cx.app()); });
        return value;
    }
    bool flag(std::string_view key) { return json().find(key)->as_bool(); }
    void enter(const std::string& path, double seconds = 2) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { seek_hover_preview(v, path, seconds > 0, seconds, cx); });
    }
    void leave(const std::string& path) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { hover_thumbnail(v, path, std::nullopt, false, cx); });
    }
    void advance(std::chrono::milliseconds by) {
        h.t.advance_clock(by);
        h.t.run_until_parked();
    }
    // Ticks the virtual clock while real time passes (the engine plays on the real clock).
    bool play_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
            advance(hover_tick_period);
        }
        return true;
    }
};

TEST_F(HoverPreviewTest, CrossingTilesQuicklyStartsNothingAndRestingPlaysOneInTheTile) {
    const std::string a = clip("a.mp4", 2), b = clip("b.mp4", 2), c = clip("c.mp4", 2);
    open();
    for (const std::string& path : {a, b, c}) {
        enter(path);
        advance(100ms);
    }
    EXPECT_FALSE(hover_starting()) << "each entry cancels the last wait";
    EXPECT_TRUE(flag("dwell"));
    advance(150ms);
    EXPECT_TRUE(hover_starting()) << "250 ms on the last tile start its engine";
    EXPECT_EQ(state().hover.path, c);

    ASSERT_TRUE(play_until([&] { return state().engine && state().frame; }));
    const core::json::JsonValue playing = json();
    EXPECT_TRUE(playing.find("ticks")->as_bool());
    EXPECT_NEAR(playing.find("duration")->as_double(), 2, 0.2);
    ASSERT_TRUE(state().image);
    EXPECT_EQ(state().image->width, 480u);
    EXPECT_EQ(state().image->format, kelv::PixelFormat::bgra);
    ASSERT_TRUE(h.t.bounds_of(h.last_window, "thumb-scrub")) << "the playing tile shows its scrub bar";

    // The clip ends: with no engine, start, still or held bar the loop stops.
    ASSERT_TRUE(play_until([&] { return !state().engine; }));
    advance(hover_tick_period);
    EXPECT_FALSE(flag("ticks"));
    EXPECT_TRUE(state().hover.active()) << "the pointer still rests on the tile";
    EXPECT_TRUE(json().find("picture")->is_number()) << "the last picture stays";
}

TEST_F(HoverPreviewTest, LeavingWhileTheEngineOpensDropsItAndTheTickEnds) {
    const std::string a = clip("a.mp4", 3);
    open();
    enter(a);
    h.t.advance_clock(hover_dwell_time);
    leave(a);
    h.t.run_until_parked();
    ASSERT_TRUE(play_until([&] { return !state().starting; }));
    advance(hover_tick_period);
    const core::json::JsonValue quiet = json();
    for (std::string_view key : {"engine", "starting", "still", "ticks", "dwell"})
        EXPECT_FALSE(quiet.find(key)->as_bool()) << key << " " << core::json::to_json_compact(quiet).value_or("");
    EXPECT_TRUE(quiet.find("path")->is_null());
}

TEST_F(HoverPreviewTest, AFastDragExtractsOneStillAtATimeAndEndsOnTheLastPosition) {
    const std::string a = clip("a.mp4", 8);
    open();
    enter(a, 8);
    // The work a drag starts runs once the drag's update is over.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        for (double fraction : {0.1, 0.5, 0.9}) scrub_hover_to_fraction(v, fraction, cx);
        const HoverStillRequests& still = hover_state(v).still;
        EXPECT_EQ(still.counter, 1u) << "one extraction runs; the newer positions wait in one slot";
        ASSERT_TRUE(still.queued);
        EXPECT_DOUBLE_EQ(still.queued->second, 7.2);
    });
    ASSERT_TRUE(play_until([&] { return !state().still.pending; }));
    EXPECT_EQ(state().still.counter, 2u) << "the middle position was never extracted";
    ASSERT_TRUE(state().frame);
    EXPECT_NEAR(state().frame->seconds, 7.2, 0.1) << "the last position reached is shown";

    // Release: playback resumes at the scrubbed time.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        release_hover_scrub_bar(v, cx);
        EXPECT_FALSE(hover_state(v).hover.scrubbing);
        ASSERT_TRUE(hover_state(v).starting);
    });
    EXPECT_DOUBLE_EQ(state().hover.position, 7.2);
    ASSERT_TRUE(play_until([&] { return state().engine != nullptr; }));
    EXPECT_GE(state().engine->start(), 7.2) << "the engine plays on from the scrubbed time";
}

TEST_F(HoverPreviewTest, NoLengthGivesNoStillsAndAStillAfterTheReleaseIsDropped) {
    const std::string a = clip("a.mp4", 2);
    open();
    enter(a, 0);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { scrub_hover_to_fraction(v, 0.5, cx); });
    EXPECT_EQ(state().still.counter, 0u);
    EXPECT_FALSE(state().hover.scrubbing);

    enter(clip("b.mp4", 2));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        scrub_hover_to_fraction(v, 0.5, cx);
        EXPECT_TRUE(hover_state(v).still.pending);
        // FFmpeg has gone, as a lookup finds: the resumed playback has no engine to start.
        ffmpeg_availability(cx.app()).update(cx.app(), [](FfmpegAvailability& answer, auto&) { answer.tools.reset(); });
        release_hover_scrub_bar(v, cx);
    });
    h.t.run_until_parked(); // the extraction comes back
    EXPECT_FALSE(state().frame) << "a still that comes back after the release is not shown";
    EXPECT_FALSE(state().engine);
}

TEST_F(HoverPreviewTest, TheHoverEndsOutsideTheGalleryAndWhenItsTileIsNoLongerDrawn) {
    const std::string a = clip("a.mp4", 2);
    open(core::ViewMode::icons);
    enter(a);
    advance(hover_dwell_time); // the dwell's start begins the tick, whose first pass ends the hover
    advance(hover_tick_period);
    EXPECT_FALSE(state().hover.active());
    EXPECT_FALSE(flag("ticks"));

    // In the gallery, ticks with no frame between them (a machine too busy to
    // draw) keep the hover however many they are, and so do frames that
    // show its tile...
    h.dispatch(view, core::ScreenCommand{core::ScreenCommand::SetViewMode{core::ViewMode::gallery}});
    enter(a);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        for (int tick = 0; tick < 20; ++tick) hover_tick(v, cx);
        EXPECT_TRUE(hover_state(v).hover.active()) << "ticks alone ended the hover";
    });
    const std::uint64_t frames = h.read(view).render_count;
    for (int tick = 0; tick < 15; ++tick) advance(hover_tick_period); // past the dwell, ticking
    EXPECT_GT(h.read(view).render_count, frames + hover_unseen_frames);
    EXPECT_TRUE(state().hover.active()) << "frames that show the tile ended its hover";
    // ...while frames without the tile end it: the hover of a video this folder does not list.
    enter((folder.parent_path() / "elsewhere.mp4").string());
    for (int tick = 0; tick < 15; ++tick) advance(hover_tick_period); // past the dwell, ticking
    EXPECT_FALSE(state().hover.active());
}

TEST_F(HoverPreviewTest, ThePointerOnAVideoTileHoversItAndLeavingEndsTheHover) {
    const std::string a = clip("a.mp4", 2);
    open();
    const std::optional<kelv::Bounds> tile = h.t.bounds_of(h.last_window, "tile:0");
    ASSERT_TRUE(tile);
    h.t.mouse_move(h.last_window, tile->center());
    EXPECT_EQ(state().hover.path, a);
    EXPECT_TRUE(flag("dwell"));
    h.t.mouse_move(h.last_window, {tile->right() + 300, tile->bottom() + 200});
    EXPECT_FALSE(state().hover.active());
    EXPECT_FALSE(flag("dwell"));

    h.answer_ffmpeg(std::nullopt); // without ffmpeg a tile offers no hover at all
    h.t.mouse_move(h.last_window, tile->center());
    EXPECT_FALSE(state().hover.active());
}

TEST_F(HoverPreviewTest, TheStepControlsMoveByTenSecondsAndPlayOnFromThere) {
    const std::string a = clip("a.mp4", 2);
    open();
    enter(a, 30);
    h.t.run_until_parked();
    h.t.click_id(h.last_window, "thumb-forward");
    EXPECT_DOUBLE_EQ(state().hover.position, 10);
    EXPECT_FALSE(state().hover.scrubbing) << "the step resumes playback at once";
    h.t.click_id(h.last_window, "thumb-back");
    h.t.click_id(h.last_window, "thumb-back");
    EXPECT_DOUBLE_EQ(state().hover.position, 0) << "not before the start";
    ASSERT_TRUE(h.t.bounds_of(h.last_window, "thumb-open"));
}

TEST_F(HoverPreviewTest, DraggingOnTheScrubBarFollowsThePointerAcrossTheWindowAndTheReleaseResumes) {
    const std::string a = clip("a.mp4", 8);
    open();
    enter(a, 8);
    h.t.run_until_parked();
    const std::optional<kelv::Bounds> bar = h.t.bounds_of(h.last_window, "thumb-scrub");
    ASSERT_TRUE(bar);
    EXPECT_EQ(json().find("bar_width")->as_double(), bar->size.width);
    h.t.mouse_down(h.last_window, {bar->left(), bar->center().y});
    EXPECT_TRUE(state().hover.held);
    EXPECT_TRUE(state().scrub_drag);
    EXPECT_TRUE(state().ticking) << "a held bar keeps the loop going";
    EXPECT_DOUBLE_EQ(state().hover.position, 0) << "the bar's left edge is the start";
    // Far past the bar, over the rest of the window: the root follows.
    h.t.mouse_move(h.last_window, {bar->right() + 300, bar->center().y + 200}, kelv::MouseButton::left);
    EXPECT_DOUBLE_EQ(state().hover.position, 8);
    EXPECT_TRUE(state().hover.left_while_held) << "the pointer left the tile; the drag goes on";
    // Back on the tile, a quarter along.
    const kelv::Point back{bar->left() + bar->size.width / 4, bar->top() - 10};
    h.t.mouse_move(h.last_window, back, kelv::MouseButton::left);
    EXPECT_NEAR(state().hover.position, 2, 1e-5);
    EXPECT_FALSE(state().hover.left_while_held);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { EXPECT_TRUE(hover_state(v).hover.scrubbing); });
    h.t.mouse_up(h.last_window, back);
    EXPECT_FALSE(state().scrub_drag);
    EXPECT_FALSE(state().hover.scrubbing);
    ASSERT_TRUE(play_until([&] { return state().engine != nullptr; }));
    EXPECT_NEAR(state().engine->start(), 2, 1e-5) << "playback resumes where the drag ended";

    // A drag released away from the tile ends the hover.
    h.t.mouse_down(h.last_window, {bar->left(), bar->center().y});
    h.t.mouse_move(h.last_window, {bar->right() + 300, bar->center().y + 200}, kelv::MouseButton::left);
    h.t.mouse_up(h.last_window, {bar->right() + 300, bar->center().y + 200});
    EXPECT_FALSE(state().hover.active());
    EXPECT_FALSE(state().engine);
}

// The hover and the tiles' lengths take FFmpeg from the app's kept answer:
// neither looks it up, and both run the very tools the answer names (here
// wrappers that leave a mark before they run the distribution's).
TEST_F(HoverPreviewTest, HoverAndLengthsRunTheKeptAnswersToolsWithoutALookup) {
    const std::string a = clip("a.mp4", 2);
    const std::filesystem::path marks = temp.make_folder("marks");
    const auto wrapper = [&](std::string_view name) {
        const std::filesystem::path script = temp.write_file(
            "tools/" + std::string(name), fmt::format("#!/bin/sh\necho run >> {}/{}\nexec /usr/bin/{} \"$@\"\n",
                                                      marks.string(), name, name));
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    };
    const platform::FfmpegPaths wrapped{wrapper("ffmpeg"), wrapper("ffprobe")};
    h.answer_ffmpeg(std::nullopt);
    view = h.open(folder.string());
    h.dispatch(view, core::ScreenCommand{core::ScreenCommand::SetViewMode{core::ViewMode::gallery}});
    const int lookups = h.ffmpeg_lookups->load();
    const auto hover = [&] {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { hover_thumbnail(v, a, 1000.0, true, cx); });
    };
    const auto length = [&] {
        std::optional<double> seconds;
        h.update(view, [&](ExplorerView&, ExplorerView::Cx& cx) { seconds = request_video_duration(cx.app(), a, 1000.0); });
        return seconds;
    };

    hover();
    EXPECT_FALSE(state().hover.active()) << "no tools known: no hover";
    EXPECT_EQ(length(), std::nullopt);
    EXPECT_FALSE(VideoDurations::shared().is_pending({a, duration_key_px, 1'000'000})) << "nor a probe";

    h.answer_ffmpeg(wrapped);
    EXPECT_EQ(h.ffmpeg_lookups->load(), lookups + 1);
    hover();
    ASSERT_EQ(state().hover.path, a);
    advance(hover_dwell_time);
    ASSERT_TRUE(play_until([&] { return state().engine && state().frame; }));
    VideoDurations::shared().wait_idle();
    const std::optional<double> seconds = length();
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 2, 0.2);
    EXPECT_EQ(h.ffmpeg_lookups->load(), lookups + 1) << "the hover and the length looked nothing up";
    for (const char* name : {"ffmpeg", "ffprobe"})
        EXPECT_TRUE(std::filesystem::exists(marks / name)) << name << " of the answer did not run";
}

// The pointer may come to a tile before the program's first look for FFmpeg
// has answered (a busy machine just after start): the hover starts once it has.
TEST_F(HoverPreviewTest, AHoverBeforeTheFirstAnswerStartsOnceTheAnswerHasTheTools) {
    const std::string a = clip("a.mp4", 2);
    open();
    const auto set_answer = [&](bool answered, std::optional<platform::FfmpegPaths> tools) {
        h.update(view, [&](ExplorerView&, ExplorerView::Cx& cx) {
            ffmpeg_availability(cx.app()).update(cx.app(), [&](FfmpegAvailability& answer, auto& answer_cx) {
                answer.answered = answered;
                answer.tools = tools;
                answer_cx.notify();
            });
        });
    };
    set_answer(false, std::nullopt);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { hover_thumbnail(v, a, 1000.0, true, cx); });
    EXPECT_FALSE(state().hover.active()) << "nothing is known of FFmpeg yet";
    set_answer(true, system_tools);
    EXPECT_EQ(state().hover.path, a) << "the answer came and the resting pointer's hover began";
}

TEST(HoverFrameImage, AShortFrameGivesATransparentPixel) {
    platform::playback::VideoFrame frame{.bgra = std::string(16, '\x7f'), .seconds = 1, .width = 2, .height = 2};
    EXPECT_EQ(hover_frame_image(frame)->pixels.size(), 16u);
    frame.bgra.resize(10);
    const auto image = hover_frame_image(frame);
    EXPECT_EQ(image->width, 1u);
    EXPECT_EQ(image->pixels, std::vector<std::uint8_t>(4, 0));
}

TEST(HoverFrameTask, StoppingSetsTheFlagCancelsTheTokenAndEmptiesTheRecord) {
    std::optional<HoverFrameTask> record;
    stop_hover_frame_task(record); // nothing runs: nothing happens
    record = HoverFrameTask{.stopped = std::make_shared<std::atomic<bool>>(false),
                            .token = platform::StopToken::new_linked(nullptr),
                            .generation = 1};
    const auto stopped = record->stopped;
    const auto token = record->token;
    stop_hover_frame_task(record);
    EXPECT_FALSE(record);
    EXPECT_TRUE(stopped->load());
    EXPECT_TRUE(token->cancelled());
}

} // namespace
} // namespace vorna::ui
