// The waits on files, listings, rows, the volume list, the storage
// measurement and folder sizes, on a real window over real files, driven by
// the test platform's clock: each looks at once, counts its periods and
// ends at its time-out with its own text.
#include "ui/script/wait_steps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <thread>

#include "test_support/patience.h"
#include "ui/script/timed_step_testing.h"

namespace vorna::ui {
namespace {

class WaitSteps : public script_testing::TimedStepTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "a");
        temp.write_file("root/tool.desktop", "[Desktop Entry]\nName=Tool\n");
        temp.make_folder("root/sub");
        // A link that leads to itself: there, though its status cannot be read.
        std::filesystem::create_symlink(temp / "root/loop", temp / "root/loop");
        open();
    }
    std::string path(std::string_view name) const { return root + "/" + std::string(name); }
    void pass(std::chrono::milliseconds total) {
        for (std::chrono::milliseconds passed{0}; passed < total; passed += tick) h.t.advance_clock(tick);
    }
};

TEST_F(WaitSteps, EachWaitAnswersAtOnceTimesOutWithItsTextOrRefusesItsStep) {
    const struct {
        std::string_view step;
        StepOutcome outcome;
    } cases[] = {
        {R"({"op": "wait_exists", "path": "$ROOT/a.txt"})", StepOutcome::done(path("a.txt") + " 0ms")},
        {R"({"op": "wait_missing", "path": "$ROOT/never"})", StepOutcome::done(path("never") + " 0ms")},
        {R"({"op": "wait_exists", "path": "$ROOT/never", "timeout_ms": 0})",
         StepOutcome::failed(path("never") + "이(가) 생기지 않았습니다")},
        {R"({"op": "wait_missing", "path": "$ROOT/a.txt", "timeout_ms": 300})",
         StepOutcome::failed(path("a.txt") + "이(가) 없어지지 않았습니다")},
        {R"({"op": "wait_missing", "path": "$ROOT/loop", "timeout_ms": 0})",
         StepOutcome::failed(path("loop") + "이(가) 없어지지 않았습니다")},
        {R"({"op": "wait_exists"})", StepOutcome::failed("path가 없습니다")},
        {R"({"op": "wait_missing", "path": 3})", StepOutcome::failed("path가 없습니다")},
        {R"({"op": "wait_list_missing", "name": "gone.txt"})", StepOutcome::done("gone.txt 400ms")},
        {R"({"op": "wait_list_missing", "name": "a.txt", "timeout_ms": 0})",
         StepOutcome::failed("목록에서 a.txt이(가) 없어지지 않았습니다")},
        {R"({"op": "wait_list_missing"})", StepOutcome::failed("name이 없습니다")},
        {R"({"op": "wait_jobs"})", StepOutcome::done("0ms")},
        {R"({"op": "wait_thumbnail", "name": "a.txt"})", StepOutcome::failed("a.txt은(는) 썸네일 대상이 아닙니다")},
        {R"({"op": "wait_thumbnail", "name": "none.png"})", StepOutcome::failed("목록에 none.png이(가) 없습니다")},
        {R"({"op": "wait_app_icon", "name": "a.txt"})", StepOutcome::failed("a.txt은(는) 앱 항목이 아닙니다")},
        {R"({"op": "wait_app_icon"})", StepOutcome::failed("name이 없습니다")},
        {R"({"op": "expand", "name": "a.txt"})", StepOutcome::failed("목록에 a.txt 폴더가 없습니다")},
        {R"({"op": "expand", "name": "SUB"})", StepOutcome::failed("목록에 SUB 폴더가 없습니다")},
        {R"({"op": "wait_folder_size", "name": "A.TXT"})", StepOutcome::failed("목록에 A.TXT이(가) 없습니다")},
        {R"({"op": "wait_folder_size", "name": "a.txt", "timeout_ms": 200})",
         StepOutcome::failed("a.txt 폴더 크기 측정이 끝나지 않았습니다")},
        {R"({"op": "wait_storage", "timeout_ms": 0})", StepOutcome::failed("저장 공간 측정이 끝나지 않았습니다")},
    };
    for (const auto& c : cases) EXPECT_EQ(run_timed(c.step), c.outcome) << c.step;
}

// The elapsed count is the sum of the periods, not the clock: a file that
// appears after the third look is reported at 300 ms.
TEST_F(WaitSteps, AWaitReportsThePeriodsItWaitedAndAZeroTimeOutLooksOnce) {
    Outcome waiting = start(R"({"op": "wait_exists", "path": "$ROOT/late.txt", "timeout_ms": -5})");
    pass(std::chrono::milliseconds(300));
    EXPECT_FALSE(*waiting);
    temp.write_file("root/late.txt", "late");
    EXPECT_EQ(finish(waiting), StepOutcome::done(path("late.txt") + " 400ms"));

    waiting = start(R"({"op": "wait_missing", "path": "$ROOT/late.txt"})");
    pass(std::chrono::milliseconds(14'900));
    EXPECT_FALSE(*waiting) << "the default time-out is 15 s";
    pass(std::chrono::milliseconds(100));
    EXPECT_EQ(waiting->value_or(StepOutcome::done()), StepOutcome::failed(path("late.txt") + "이(가) 없어지지 않았습니다"));
}

TEST_F(WaitSteps, AListWaitReloadsBeforeEachLookUntilTheNameIsGone) {
    Outcome waiting = start(R"({"op": "wait_list_missing", "name": "a.txt"})");
    pass(std::chrono::milliseconds(800));
    EXPECT_FALSE(*waiting);
    std::filesystem::remove(temp / "root/a.txt");
    const StepOutcome ended = finish(waiting);
    EXPECT_TRUE(ended.ok()) << ended.text;
    // Each look follows a reload and one period: 1200 ms at the earliest, in steps of 400.
    const int elapsed = std::stoi(ended.text.substr(std::string_view("a.txt ").size()));
    EXPECT_TRUE(ended.text.starts_with("a.txt ") && elapsed >= 1200 && elapsed % 400 == 0) << ended.text;
}

// The workers make the picture in the background: the wait looks until it is in.
TEST_F(WaitSteps, APicturesThumbnailAndAnExpandedFolderAreWaitedFor) {
    ASSERT_TRUE(run(R"({"op": "write_png", "path": "$ROOT/p.png"})").ok());
    ASSERT_TRUE(run_timed(R"({"op": "reload"})").ok());
    const auto limit = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    StepOutcome made = StepOutcome::failed("not run");
    while (std::chrono::steady_clock::now() < limit) {
        made = run_timed(R"({"op": "wait_thumbnail", "name": "p.png", "timeout_ms": 0})");
        if (made.ok() || made.text != "p.png 썸네일이 준비되지 않았습니다") break;
        std::this_thread::yield();
    }
    EXPECT_EQ(made, StepOutcome::done("p.png 0ms"));

    temp.write_file("root/sub/inner.txt", "i");
    const StepOutcome expanded = run_timed(R"({"op": "expand", "name": "sub"})");
    EXPECT_TRUE(expanded.ok()) << expanded.text;
    EXPECT_EQ(run_timed(R"({"op": "expand", "name": "sub", "timeout_ms": 0})"), StepOutcome::done("sub 0ms"))
        << "an expanded folder is left as it is";
}

TEST_F(WaitSteps, TheStorageWaitCountsTheMeasuredItems) {
    ASSERT_EQ(run(R"({"op": "storage"})"), StepOutcome::done("true"));
    const auto limit = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    StepOutcome measured = StepOutcome::failed("not run");
    while (std::chrono::steady_clock::now() < limit) {
        measured = run_timed(R"({"op": "wait_storage", "timeout_ms": 0})");
        if (measured.ok()) break;
        std::this_thread::yield();
    }
    EXPECT_TRUE(measured.text.starts_with("항목 ") && measured.text.ends_with(" 0ms")) << measured.text;
}

} // namespace
} // namespace vorna::ui
