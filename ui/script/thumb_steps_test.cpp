// The thumbnail steps on a real explorer window of the test platform, over
// videos the distribution's ffmpeg makes here.
#include "ui/script/thumb_steps.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/menus/context_command.h"
#include "ui/explorer/context_commands.h"
#include "ui/listing/hover_preview.h"
#include "ui/listing/video_durations.h"
#include "ui/script/timed_step_testing.h"

namespace vorna::ui {
namespace {

class ThumbSteps : public script_testing::TimedStepTest {
  protected:
    void open_with_tools() {
        h.answer_ffmpeg(platform::FfmpegPaths{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"});
        open();
    }
    std::string video(std::string_view name) {
        const StepOutcome made =
            run_timed(fmt::format(R"({{"op": "write_video", "path": "{}/{}", "seconds": 2}})", root, name));
        EXPECT_EQ(made, StepOutcome::done(fmt::format("{}/{} 2초", root, name)));
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
            run_context_command(v, core::ContextCommand(core::ContextCommand::Reload), ContextMenuTarget::Background,
                                cx);
        });
        h.t.run_until_parked();
        return root + "/" + std::string(name);
    }
    HoverPreviewState& state() { return *h.read(view).hover_preview_state; }
};

TEST_F(ThumbSteps, WriteVideoMakesAClipInsideTheRunsFolderOnly) {
    open_with_tools();
    const std::string clip = video("clip.mp4");
    EXPECT_TRUE(std::filesystem::is_regular_file(clip));
    EXPECT_EQ(run_timed(R"({"op": "write_video", "path": "$ROOT/clip.mp4"})"),
              StepOutcome::failed(clip + "이(가) 이미 있습니다"));
    EXPECT_EQ(run_timed(R"({"op": "write_video"})"), StepOutcome::failed("path가 없습니다"));
    const StepOutcome outside = run_timed(fmt::format(R"({{"op": "write_video", "path": "{}/elsewhere.mp4"}})", temp.path().string()));
    EXPECT_FALSE(outside.ok());
    EXPECT_TRUE(outside.text.ends_with("시나리오 폴더 밖입니다")) << outside.text;
    EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere.mp4"));
    h.answer_ffmpeg(std::nullopt);
    EXPECT_EQ(run_timed(R"({"op": "write_video", "path": "$ROOT/other.mp4"})"),
              StepOutcome::failed("FFmpeg를 찾지 못했습니다(VORNA_FFMPEG)"));
}

TEST_F(ThumbSteps, TileSizeIsClampedAndNeedsANumber) {
    open_with_tools();
    EXPECT_EQ(run_timed(R"({"op": "thumb_size", "size": 300})"), StepOutcome::done("칸 크기 260 저장 true"));
    EXPECT_EQ(run_timed(R"({"op": "thumb_size", "size": 200, "commit": false})"),
              StepOutcome::done("칸 크기 200 저장 false"));
    EXPECT_EQ(run_timed(R"({"op": "thumb_size", "size": "200"})"), StepOutcome::failed("size가 없습니다"));
}

TEST_F(ThumbSteps, HoverScrubAndReleaseDriveThePreview) {
    open_with_tools();
    const std::string clip = video("clip.mp4");
    h.dispatch(view, core::ScreenCommand::SetViewMode{core::ViewMode::gallery});
    EXPECT_EQ(run_timed(R"({"op": "thumb_hover", "name": "ghost.mp4"})"),
              StepOutcome::failed("ghost.mp4 항목을 찾지 못했습니다"));
    EXPECT_EQ(run_timed(R"({"op": "thumb_scrub"})"), StepOutcome::failed("fraction이 없습니다"));
    // No preview shown: nothing moves, the step still succeeds.
    EXPECT_EQ(run_timed(R"({"op": "thumb_scrub", "fraction": 0.5})"), StepOutcome::done("막대 0.5 해제 false"));
    EXPECT_EQ(state().still.counter, 0u);

    // Its length as the tile grid would have asked for it already.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { seek_hover_preview(v, clip, true, 2, cx); });
    EXPECT_EQ(run_timed(R"({"op": "thumb_hover", "name": "clip.mp4"})"), StepOutcome::done("clip.mp4 올림 true"));
    EXPECT_EQ(state().hover.path, clip);
    EXPECT_EQ(run_timed(R"({"op": "thumb_scrub", "fraction": 1.7})"), StepOutcome::done("막대 1.7 해제 false"));
    EXPECT_DOUBLE_EQ(state().hover.position, 2) << "past the end is the end";
    EXPECT_TRUE(state().hover.held);
    EXPECT_EQ(run_timed(R"({"op": "thumb_scrub", "fraction": 0.5})"), StepOutcome::done("막대 0.5 해제 false"));
    const StepOutcome still = run_timed(R"({"op": "thumb_wait", "scrubbing": true, "still": false, "picture": true, "picture_min": 0.9})");
    EXPECT_TRUE(still.ok()) << still.text;
    EXPECT_EQ(run_timed(R"({"op": "thumb_release"})"), StepOutcome::done("막대 해제"));
    EXPECT_FALSE(state().hover.scrubbing);
    EXPECT_FALSE(state().hover.held);

    EXPECT_EQ(run_timed(R"({"op": "thumb_hover", "name": "clip.mp4", "hovered": false})"),
              StepOutcome::done("clip.mp4 올림 false"));
    EXPECT_TRUE(run_timed(R"({"op": "thumb_wait", "path": "", "timeout_ms": 0})").ok());
    // The engine the release started is dropped when it comes back.
    const StepOutcome quiet = run_timed(R"({"op": "thumb_expect_quiet"})");
    EXPECT_TRUE(quiet.ok()) << quiet.text;
    EXPECT_TRUE(quiet.text.starts_with("600ms 동안 조용함, 다시 그린 횟수 ")) << quiet.text;
}

TEST_F(ThumbSteps, WaitAndQuietNameWhatDiffers) {
    open_with_tools();
    const std::string clip = video("clip.mp4");
    const StepOutcome none = run_timed(R"({"op": "thumb_wait", "position_min": 0.5, "timeout_ms": 100})");
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.text.starts_with("position=None (position_min 0.5 미만); 상태 {")) << none.text;
    const StepOutcome no_bar = run_timed(R"({"op": "thumb_wait", "min_bar_width": 4, "timeout_ms": 0})");
    EXPECT_TRUE(no_bar.text.starts_with("bar_width=0 (4 미만, 막대가 그려지지 않음); 상태 {")) << no_bar.text;

    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { seek_hover_preview(v, clip, true, 2, cx); });
    const StepOutcome busy = run_timed(R"({"op": "thumb_expect_quiet", "ms": 0})");
    EXPECT_FALSE(busy.ok());
    EXPECT_TRUE(busy.text.starts_with("올린 칸이 없는데 dwell이(가) 돌고 있습니다: {")) << busy.text;
}

TEST_F(ThumbSteps, DurationReadsTheRowsLength) {
    open_with_tools();
    video("clip.mp4");
    EXPECT_EQ(run_timed(R"({"op": "thumb_duration", "name": "ghost.mp4", "timeout_ms": 60000})"),
              StepOutcome::failed("ghost.mp4 항목을 찾지 못했습니다"));
    // The length comes from the process's worker, on the real clock.
    EXPECT_FALSE(run_timed(R"({"op": "thumb_duration", "name": "clip.mp4", "timeout_ms": 0})").ok());
    VideoDurations::shared().wait_idle();
    const StepOutcome length = run_timed(R"({"op": "thumb_duration", "name": "clip.mp4", "label": "0:02", "min": 1.5, "max": 2.5})");
    EXPECT_TRUE(length.ok()) << length.text;
    EXPECT_TRUE(length.text.starts_with("clip.mp4 0:02 (2")) << length.text;
    const StepOutcome wrong = run_timed(R"({"op": "thumb_duration", "name": "clip.mp4", "max": 1})");
    EXPECT_TRUE(wrong.text.ends_with("초가 범위 밖입니다")) << wrong.text;
}

TEST(ThumbStepRange, ActualValuesAreWrittenAsOptionalNumbers) {
    const auto state = core::json::parse_json_value(R"({"position": 2, "duration": null})").value();
    const auto step = core::json::parse_json_value(R"({"position_max": 1.5, "duration_min": 1})").value();
    EXPECT_EQ(check_number_range(state, step, "position", "position_min", "position_max"),
              "position=Some(2.0) (position_max 1.5 초과)");
    EXPECT_EQ(check_number_range(state, step, "duration", "duration_min", "duration_max"),
              "duration=None (duration_min 1 미만)");
    EXPECT_EQ(check_number_range(state, step, "picture", "picture_min", "picture_max"), std::nullopt);
    EXPECT_TRUE(is_thumb_step("thumb_expect_quiet"));
    EXPECT_FALSE(is_thumb_step("thumb_other"));
}

} // namespace
} // namespace vorna::ui
