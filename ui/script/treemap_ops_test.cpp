// The block map steps, its wait and the "treemap" checks on a real window
// over real folders: entering a folder's block and going back, each reason a
// block cannot be entered, and a wait that lets a measurement under way
// finish rather than starting it again at every look.
#include "ui/script/treemap_ops.h"

#include <gtest/gtest.h>

#include "ui/script/timed_step_testing.h"
#include "ui/script/tool_waits.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {
namespace {

using LookAnswer = std::expected<bool, std::string>;
std::optional<LookAnswer> look_answer(bool done) {
    return LookAnswer(done);
}

class TreemapSteps : public script_testing::TimedStepTest {
  protected:
    std::string work = root + "/work";
    const std::string blocks = R"([("photos", true), ("clip.mp4", false)])";

    void SetUp() override {
        temp.write_file("root/work/photos/a.png", std::string(40'000, 'p'));
        temp.write_file("root/work/clip.mp4", std::string(20'000, 'v'));
        temp.write_file("root/work/empty.txt", "");
        temp.write_file("root/zero/none.txt", "");
        view = open_at(work);
    }
    const StorageView& storage() { return read().storage.read(h.t.app()); }
};

TEST_F(TreemapSteps, AFoldersBlockIsEnteredAndLeftAndTheChecksReadTheBlocks) {
    EXPECT_EQ(run(R"({"op": "treemap_enter"})"), StepOutcome::failed("name이 없습니다"));
    EXPECT_EQ(run(R"({"op": "treemap_enter", "name": "photos"})"), StepOutcome::failed("저장 공간 측정이 끝나지 않았습니다"))
        << "the storage view is not shown";
    EXPECT_EQ(expect(R"("treemap": {"path": "$ROOT/work"})"), StepOutcome::failed("저장 공간을 측정하지 않았습니다"));
    EXPECT_EQ(expect(R"("treemap": {"absent": []})"), StepOutcome::failed("저장 공간 측정이 끝나지 않았습니다"));
    EXPECT_EQ(expect(R"("treemap": {})"), StepOutcome::failed("확인할 조건이 없습니다"));

    ASSERT_EQ(run(R"({"op": "storage"})"), StepOutcome::done("true"));
    EXPECT_EQ(expect(R"("treemap": {"path": "$ROOT/work/", "names": ["clip.mp4", "photos"], "folders": ["photos"],
                                    "absent": ["empty.txt"]})"),
              StepOutcome::done("treemap.path " + work + "/, treemap.blocks"))
        << "an empty file takes no block";
    EXPECT_EQ(expect(R"("treemap": {"absent": []})"), StepOutcome::done("treemap.blocks"));
    const struct {
        std::string_view members;
        std::string failure;
    } failing[] = {
        {R"("treemap": {"names": ["nope"]})", "블록 지도에 nope 없음: " + blocks},
        {R"("treemap": {"folders": ["clip.mp4"]})", "블록 지도에 폴더 clip.mp4 없음: " + blocks},
        {R"("treemap": {"absent": ["photos"]})", "블록 지도에 photos이(가) 있으면 안 됨: " + blocks},
        {R"("treemap": {"path": "$ROOT/zero"})",
         "블록 지도 폴더 " + work + ", 현재 폴더 " + work + " != " + root + "/zero"},
    };
    for (const auto& f : failing) EXPECT_EQ(expect(f.members), StepOutcome::failed(f.failure)) << f.members;

    EXPECT_EQ(run(R"({"op": "treemap_enter", "name": "empty.txt"})"),
              StepOutcome::failed("블록 지도에 empty.txt이(가) 없습니다"));
    EXPECT_EQ(run(R"({"op": "treemap_enter", "name": "clip.mp4"})"),
              StepOutcome::failed("clip.mp4은(는) 폴더가 아니라 들어갈 수 없습니다"));
    EXPECT_EQ(run(R"({"op": "treemap_enter", "name": "photos"})"), StepOutcome::done(work + "/photos"));
    EXPECT_EQ(h.location(view), work + "/photos");
    EXPECT_EQ(expect(R"("treemap": {"path": "$ROOT/work/photos", "names": ["a.png"]})"),
              StepOutcome::done("treemap.path " + work + "/photos, treemap.blocks"))
        << "the entered folder is measured";
    EXPECT_EQ(run(R"({"op": "treemap_back"})"), StepOutcome::done());
    EXPECT_EQ(h.location(view), work);
    EXPECT_EQ(expect(R"("treemap": {"path": "$ROOT/work", "folders": ["photos"]})"),
              StepOutcome::done("treemap.path " + work + ", treemap.blocks"));

    ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/zero"})").ok());
    EXPECT_EQ(run(R"({"op": "treemap_enter", "name": "none.txt"})"),
              StepOutcome::failed("블록 지도가 그려지지 않았습니다(모든 항목 크기 0)"));
}

TEST_F(TreemapSteps, TheWaitEndsWithTheBlocksOfTheFolderOrAtItsTimeOut) {
    EXPECT_EQ(run_timed(R"({"op": "wait_treemap", "path": "$ROOT/zero"})"),
              StepOutcome::failed("wait_treemap: 끝나지 않았습니다"))
        << "the storage view is not shown, so nothing is measured";
    EXPECT_FALSE(storage().folder);

    ASSERT_EQ(run(R"({"op": "storage"})"), StepOutcome::done("true"));
    EXPECT_EQ(run_timed(R"({"op": "wait_treemap"})"), StepOutcome::done("0ms"));
    EXPECT_EQ(run_timed(R"({"op": "wait_treemap", "path": "$ROOT/work/"})"), StepOutcome::done("0ms"));

    ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/zero"})").ok());
    EXPECT_EQ(run_timed(R"({"op": "wait_treemap", "timeout_ms": 300})"),
              StepOutcome::failed("wait_treemap: 끝나지 않았습니다"))
        << "a folder whose items take no space never gets blocks";
}

TEST_F(TreemapSteps, TheWaitForAFolderThatCannotBeMeasuredFailsWithTheMeasurementsError) {
    temp.make_folder("root/gone");
    ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/gone"})").ok());
    std::filesystem::remove(temp / "root/gone");
    ASSERT_EQ(run(R"({"op": "storage"})"), StepOutcome::done("true"));
    ASSERT_TRUE(storage().error);
    EXPECT_EQ(run_timed(R"({"op": "wait_treemap"})"), StepOutcome::failed(*storage().error));
}

TEST_F(TreemapSteps, ALookWhileTheFoldersMeasurementRunsLetsItFinish) {
    ASSERT_EQ(run(R"({"op": "storage"})"), StepOutcome::done("true"));
    for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional(work + "/")}) {
        std::optional<LookAnswer> looked;
        bool same_measurement = false;
        // The measurement and the look in one turn, before the measurement's work runs.
        view.update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) {
            start_storage_scan(v, work, cx);
            const auto running = v.storage.read(cx.app()).scan.cancel_flag();
            looked = look_for_treemap(v, path, cx);
            same_measurement = v.storage.read(cx.app()).scan.cancel_flag() == running;
        });
        EXPECT_EQ(looked, look_answer(false)) << path.value_or("the pane's folder");
        EXPECT_TRUE(same_measurement) << "not started again";
        h.t.run_until_parked();
        view.update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { looked = look_for_treemap(v, path, cx); });
        EXPECT_EQ(looked, look_answer(true));
    }
}

} // namespace
} // namespace vorna::ui
