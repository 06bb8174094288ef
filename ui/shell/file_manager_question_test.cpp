// The record the default-file-manager question leaves when it closes,
// written in the background into a real file-manager.json.
#include "ui/shell/file_manager_question.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/settings/file_manager_record.h"
#include "kelv/testing/test_app.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

TEST(FileManagerQuestion, ClosingRecordsTheQuestionAndAFailedWriteIsOnlyToldOnTheErrorOutput) {
    vorna::testing::TempFolder temp;
    kelv::TestApp t;
    const std::filesystem::path record = temp / "data" / "file-manager.json";
    record_file_manager_question(t.app(), {.record = record});
    t.run_until_parked();
    const auto state = core::load_file_manager_state(record);
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, (core::FileManagerState{true, std::nullopt}));

    // A data folder that cannot be made: a file stands where it would be.
    temp.write_file("blocked", "");
    ::testing::internal::CaptureStderr();
    record_file_manager_question(t.app(), {.record = temp / "blocked" / "file-manager.json"});
    t.run_until_parked();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(told.starts_with("기본 파일 관리자 질문 기록을 저장하지 못함: ")) << told;
    EXPECT_EQ(std::ranges::count(told, '\n'), 1) << told;
}

} // namespace
} // namespace vorna::ui
