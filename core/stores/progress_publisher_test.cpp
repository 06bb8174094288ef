#include "core/stores/progress_publisher.h"

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressFilePublisher::Clock;

class ProgressPublisher : public vorna::testing::TempFolderTest {
protected:
    std::uint64_t written_ms() const { return load_progress_file(path)->updated_ms; }

    std::filesystem::path path = temp / "explorer" / progress_file_name(10, 1);
    Clock::time_point start = Clock::now();
    std::vector<ProgressFolder> busy{{"/a", {.state = ProgressState::indexing, .done = 1, .total = 5}}};
    std::vector<ProgressFolder> later{{"/a", {.state = ProgressState::indexing, .done = 2, .total = 5}}};
    std::vector<ProgressFolder> done{{"/a", {.state = ProgressState::done, .files = 5}}};
};

TEST_F(ProgressPublisher, FirstWritePrunesAndWritesOnlySomething) {
    ASSERT_TRUE(write_progress_file({.updated_ms = 0, .folders = {}}, temp / "explorer" / progress_file_name(99, 1)));
    ASSERT_TRUE(write_progress_file({.updated_ms = 0, .folders = {}}, temp / "explorer" / progress_file_name(10, 2)));
    ProgressFilePublisher publisher(path, 10);
    EXPECT_FALSE(publisher.publish({}, false, start, 1'000));
    EXPECT_EQ(count_progress_files(temp / "explorer"), 2U); // nothing written, nothing pruned

    const std::uint64_t now_ms = progress_file_max_age_ms + 1;
    EXPECT_TRUE(publisher.publish(busy, true, start, now_ms));
    EXPECT_EQ(load_progress_file(path), (ProgressFile{now_ms, busy}));
    EXPECT_FALSE(std::filesystem::exists(temp / "explorer" / progress_file_name(99, 1)));
    EXPECT_TRUE(std::filesystem::exists(temp / "explorer" / progress_file_name(10, 2)));
}

TEST_F(ProgressPublisher, WritesChangesAtMostEveryHalfSecondWhileBusy) {
    ProgressFilePublisher publisher(path, 10);
    ASSERT_TRUE(publisher.publish(busy, true, start, 1));
    struct Step {
        std::vector<ProgressFolder>* folders;
        bool busy;
        std::chrono::milliseconds at;
        bool written;
    };
    const Step steps[] = {
        {&busy, false, 5'000ms, false},   // unchanged: never written again
        {&later, true, 499ms, false},     // busy and too soon
        {&later, false, 499ms, true},     // not busy: written at once
        {&done, true, 998ms, false},      // 499 ms after that write
        {&done, true, 999ms, true},
    };
    std::uint64_t now_ms = 1;
    for (const auto& step : steps) {
        EXPECT_EQ(publisher.publish(*step.folders, step.busy, start + step.at, ++now_ms), step.written)
            << step.at.count();
        if (step.written) {
            EXPECT_EQ(load_progress_file(path), (ProgressFile{now_ms, *step.folders}));
        }
    }
}

TEST_F(ProgressPublisher, RefreshKeepsTheFileFreshAndReportsFailures) {
    ProgressFilePublisher publisher(path, 10);
    EXPECT_FALSE(publisher.refresh(start + 1h, 7)); // nothing written yet
    ASSERT_TRUE(publisher.publish(busy, false, start, 100));
    EXPECT_FALSE(publisher.refresh(start + 2'499ms, 200));
    EXPECT_TRUE(publisher.refresh(start + 2'500ms, 300));
    EXPECT_EQ(written_ms(), 300U);
    EXPECT_FALSE(publisher.refresh(start + 4'999ms, 400)); // counted from the refresh
    EXPECT_FALSE(publisher.refresh(start - 1s, 500));      // a clock gone back cannot tell

    std::filesystem::remove_all(temp / "explorer");
    temp.write_file("explorer", "a file where the folder was");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(publisher.refresh(start + 10s, 600));
    EXPECT_FALSE(publisher.publish(done, false, start + 11s, 700));
    EXPECT_FALSE(publisher.publish(done, false, start + 12s, 800)); // still not written, so tried again
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.starts_with("색인 진행 상태를 다시 적지 못함: ")) << printed;
    EXPECT_NE(printed.find("\n색인 진행 상태를 적지 못함: "), std::string::npos) << printed;
    EXPECT_EQ(std::ranges::count(printed, '\n'), 3);
}

} // namespace
} // namespace vorna::core
