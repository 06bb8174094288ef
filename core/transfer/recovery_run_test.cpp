// The user's message for a recovery report.
#include "core/transfer/recovery_run.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(RecoveryReportText, EmptyReportHasNoMessage) {
    EXPECT_FALSE(recovery_report_text(RecoveryReport{}, UiLanguage::English));
}

TEST(RecoveryReportText, ListsCountEverythingAndNameTheFirstFewItems) {
    RecoveryReport report;
    report.finished = {"/d/a.txt", "/d/b", "/d/c", "/d/d", "/d/e"};
    report.originals_left = {"/s/a.txt"};
    report.held = {"/d/.vorna-work-1", "/d/.vorna-work-2", "/d/.vorna-work-3", "/d/.vorna-work-4"};
    report.held_items = {{"a.txt", "d"}, {"b", "d"}, {"c", "d"}, {"e", "d"}};
    report.move_unconfirmed = {"/d/m"};
    report.access_failed = {"/d/x", "/d/y"};
    report.top_only = {"/d/t"};
    report.untrusted = 12;

    EXPECT_EQ(*recovery_report_text(report, UiLanguage::English),
              "File transfers left unfinished by the previous run were found.\n"
              "5 items were finished: a.txt, b, c, d\n"
              "1 original that was being moved was left in place. Check the copy, then delete the original "
              "yourself: a.txt\n"
              "4 items could not be finished safely and were kept in a temporary folder. The originals are "
              "unchanged: a.txt (d), b (d), c (d)\n"
              "For 1 item that was being moved, the copy could not be confirmed to match the original. The "
              "original was left in place. Compare the two, then clean up: m\n"
              "For 2 items, the copy was created but the destination folder's access permissions could not be "
              "applied. They will be applied again at the next run: x, y\n"
              "For 1 item, the destination folder's access permissions were applied only to the top item. Items "
              "inside could not be confirmed as part of the transfer, so their permissions were left unchanged. "
              "Check them yourself if needed: t\n"
              "12 recovery records that could not be verified were left untouched.");
}

TEST(RecoveryReportText, OnlyPresentListsGiveLinesInTheGivenLanguage) {
    RecoveryReport report;
    report.untrusted = 1;
    EXPECT_EQ(*recovery_report_text(report, UiLanguage::Korean),
              "이전 실행에서 끝나지 않은 파일 전송을 확인했습니다.\n검증할 수 없는 복구 기록 1개는 건드리지 않았습니다.");
}

// A held transfer's folder is named as every other surface names it: a
// share's own folder of the desktop's bridge by the share, any other folder
// by its name.
TEST(RecoveryReportText, HeldTransfersNameAShareAsPeopleKnowIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"/run/user/1000/gvfs/smb-share:port=4453,server=127.0.0.1,share=share", "share on 127.0.0.1"},
        {"/run/user/1000/gvfs/dav:host=127.0.0.1,port=8080,ssl=false,prefix=%2Fdav", "dav on 127.0.0.1"},
        {"/run/user/1000/gvfs/smb-share:server=nas,share=media/Films", "Films"},
        {"/home/u/Documents", "Documents"},
    };
    for (const auto& [folder, shown] : cases) {
        RecoveryReport report;
        report.held = {folder + "/.vorna-work-1"};
        report.held_items = {{"big200m.bin", folder}};
        const std::string text = recovery_report_text(report, UiLanguage::English).value_or("");
        EXPECT_TRUE(text.ends_with(": big200m.bin (" + shown + ")")) << text;
    }
}

} // namespace
} // namespace vorna::core
