// "drag_rows" on a real explorer window of the test platform over real
// files: a drop on a folder row moves the files on disk; a drag out of the
// window is recorded (the test platform, like X11 without a pointer grab,
// opens no drag session for the program).
#include "ui/script/drag_steps.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "ui/script/drag_probes.h"
#include "ui/script/timed_step_testing.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

class DragRows : public script_testing::TimedStepTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "alpha");
        temp.write_file("root/b.txt", "beta");
        temp.write_file("root/c.txt", "gamma");
        temp.make_folder("root/dest");
        open();
    }
    // The move of a drop runs as a file operation; its end shows on disk.
    void settle() { h.t.run_until_parked(); }
};

TEST_F(DragRows, ADropOnAFolderRowMovesTheDraggedFiles) {
    EXPECT_EQ(run_timed(R"({"op": "drag_rows", "names": ["a.txt"], "to": "dest"})"),
              StepOutcome::done("끌기 시작: a.txt 행; 끌어 내기 요청: 없음"));
    settle();
    EXPECT_FALSE(fs::exists(temp / "root/a.txt"));
    EXPECT_EQ(script_testing::file_text(temp / "root/dest/a.txt"), "alpha");

    EXPECT_EQ(run_timed(R"({"op": "drag_rows", "names": ["b.txt", "c.txt"], "to": "dest", "expect_no_out": true})"),
              StepOutcome::done("끌기 시작: b.txt 행; 끌어 내기 요청: 없음"));
    settle();
    EXPECT_TRUE(fs::exists(temp / "root/dest/b.txt"));
    EXPECT_TRUE(fs::exists(temp / "root/dest/c.txt")) << "both named rows were selected and dragged";
}

TEST_F(DragRows, LeavingTheWindowOnTheWayRecordsTheDragOut) {
    h.t.platform_window(h.last_window).refuse_drag_out();
    const std::string a = root + "/a.txt";
    const StepOutcome via = run_timed(R"({"op": "drag_rows", "names": ["a.txt"], "to": "dest", "via_outside": true,
                                          "expect_out": [["$ROOT/a.txt", false], "skipped"], "expect_session_end": "x"})");
    EXPECT_EQ(via.text, StepOutcome::done("끌기 시작: a.txt 행; 창 밖을 거쳐 타이머 전에 폴더에 놓음; 끌어 내기 요청: 1개; "
                                     "OS에 넘긴 목록: " +
                                     a +
                                     "(false); "
                                     "OS 세션: 열리지 않음(하니스 이벤트에는 OS 마우스 눌림이 없음)").text);
    EXPECT_TRUE(via.ok()) << "no session opened, so its end is not asked about";
    settle();
    EXPECT_TRUE(fs::exists(temp / "root/dest/a.txt")) << "the release over the folder still drops there";

    const StepOutcome refused_check =
        run_timed(R"({"op": "drag_rows", "names": ["b.txt"], "expect_refused": "missing", "expect_out": []})");
    EXPECT_EQ(refused_check.state, StepOutcome::State::failed);
    EXPECT_TRUE(refused_check.text.starts_with(
        "넘긴 목록이 다름: 기대 [], 실제 Some([(\"" + root +
        "/b.txt\", false)]); 거절 까닭이 다름: 기대 missing, 실제 None; 끌기 시작: b.txt 행"))
        << refused_check.text;
    EXPECT_TRUE(refused_check.text.ends_with("; 원본 그대로")) << refused_check.text;
}

TEST_F(DragRows, ASessionTheWindowSystemOpensIsCheckedByWhatItReceivedAndItsEnd) {
    using namespace std::chrono_literals;
    const std::string a = root + "/a.txt";
    const Outcome ended = start(R"({"op": "drag_rows", "names": ["a.txt"], "expect_out": [["$ROOT/a.txt", false]],
                                    "expect_session_end": "Dropped"})");
    // The other program takes the items after the pointer left and before the step looks again.
    h.t.advance_clock(550ms);
    h.t.platform_window(h.last_window).simulate_input(kelv::DragOutEnded{.dropped = true});
    EXPECT_EQ(finish(ended).text, "끌기 시작: a.txt 행; 끌어 내기 요청: 1개; OS에 넘긴 목록: " + a +
                                      "(false); OS 세션(앱이 엶): Dropped { copied: false }, 플랫폼이 받은 목록 1개; 원본 그대로");
    EXPECT_TRUE(ended->value().ok());

    const StepOutcome open = run_timed(R"({"op": "drag_rows", "names": ["b.txt"], "expect_session_end": "Dropped"})");
    EXPECT_FALSE(open.ok());
    EXPECT_TRUE(open.text.starts_with("세션 결과가 다름: 기대 Dropped 한 번, 실제 None 0번; ")) << open.text;
}

TEST_F(DragRows, StepKeysAreCheckedBeforeAnythingMoves) {
    const struct {
        std::string_view step;
        std::string_view failure;
    } cases[] = {
        {R"({"op": "drag_rows"})", "names가 없습니다"},
        {R"({"op": "drag_rows", "names": [1, true]})", "names가 없습니다"},
        {R"({"op": "drag_rows", "names": ["a.txt"], "via_outside": true})",
         "via_outside는 to에 폴더 이름이 있어야 합니다"},
        {R"({"op": "drag_rows", "names": ["a.txt", "zz.txt"]})", "목록에 zz.txt이(가) 없습니다"},
        {R"({"op": "drag_rows", "names": ["b.txt"], "delete_before_leaving": "a.txt"})",
         "끄는 항목에 a.txt이(가) 없습니다"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_timed(c.step), StepOutcome::failed(std::string(c.failure))) << c.step;
    EXPECT_TRUE(fs::exists(temp / "root/a.txt"));
}

TEST_F(DragRows, AFileIsDeletedBeforeLeavingOnlyInsideTheScenarioFolder) {
    const StepOutcome deleted =
        run_timed(R"({"op": "drag_rows", "names": ["a.txt", "b.txt"], "delete_before_leaving": "a.txt"})");
    ASSERT_TRUE(deleted.ok()) << deleted.text;
    EXPECT_TRUE(
        deleted.text.starts_with("끌기 시작: a.txt 행; 창을 나가기 전에 지움: " + root + "/a.txt; 끌어 내기 요청: 2개"))
        << deleted.text;
    EXPECT_TRUE(deleted.text.ends_with("; 원본 그대로")) << "the other file is unchanged: " << deleted.text;
    EXPECT_FALSE(fs::exists(temp / "root/a.txt"));

    // A window showing a folder beside the scenario's: its files are never deleted.
    temp.write_file("beside/keep.txt", "precious");
    view = open_at((temp / "beside").string());
    EXPECT_EQ(run_timed(R"({"op": "drag_rows", "names": ["keep.txt"], "delete_before_leaving": "keep.txt"})"),
              StepOutcome::failed((temp / "beside/keep.txt").string() + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_EQ(script_testing::file_text(temp / "beside/keep.txt"), "precious");
}

} // namespace
} // namespace vorna::ui
