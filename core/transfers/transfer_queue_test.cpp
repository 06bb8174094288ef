#include "core/transfers/transfer_queue.h"

#include <gtest/gtest.h>

#include "core/transfers/transfer_rows.h"

namespace vorna::core {
namespace {

TransferReport copy_report(std::string path, std::optional<std::uint64_t> group) {
    TransferReport report;
    report.group = group;
    report.copies.push_back({std::move(path), std::nullopt});
    return report;
}

TEST(TransferQueue, FilesReportsMergingGroupsDroppingEmptyOnesAndKeepingFifty) {
    TransferQueue queue;
    EXPECT_EQ(queue.push(TransferJob{}), 1u);
    EXPECT_EQ(queue.push(TransferJob{}), 2u);

    queue.file_report(TransferReport{}); // nothing to undo
    queue.file_report(copy_report("/a", 7));
    queue.file_report(copy_report("/b", 7));
    queue.file_report(copy_report("/c", std::nullopt));
    queue.file_report(copy_report("/d", std::nullopt));
    ASSERT_EQ(queue.history.size(), 3u);
    EXPECT_EQ(queue.history[0].copies.size(), 2u);

    for (int i = 0; i < 50; ++i) queue.file_report(copy_report("/n" + std::to_string(i), std::nullopt));
    ASSERT_EQ(queue.history.size(), 50u);
    EXPECT_EQ(queue.history.front().copies[0].path, "/n0");

    queue.record_copies({});
    queue.record_copies({{"/synced", std::nullopt}});
    EXPECT_EQ(queue.history.back().copies[0].path, "/synced");
    EXPECT_EQ(queue.history.size(), 50u);
}

TEST(TransferRows, RowDetailAndProgressTexts) {
    TransferRow row{.source = "/home/u/report.pdf", .destination = "/home/u/Archive"};
    EXPECT_EQ(transfer_row_detail(row, UiLanguage::English), "To 'Archive'");
    row.state = RowState::Waiting;
    EXPECT_EQ(transfer_row_detail(row, UiLanguage::English),
              "To 'Archive'. An item with the same name exists. What would you like to do with 'report.pdf'?");
    row.state = RowState::Failed;
    row.error = issue(transfer_issue::Text{"first line\r\nsecond line"});
    row.original_kept = true;
    row.destination = "/";
    EXPECT_EQ(transfer_row_detail(row, UiLanguage::English), "To '/'. first line The original remains in place.");

    EXPECT_EQ(transfer_progress_text(0, 12, UiLanguage::Korean), "완료 0 / 전체 12개 항목");
    EXPECT_EQ(transfer_progress_text(1000, 2000, UiLanguage::Japanese), "2000項目中1000項目が完了");

    EXPECT_EQ(journal_record_path("/j", "ab"), "/j/ab.json");
    EXPECT_EQ(journal_record_path("/j/", "ab"), "/j/ab.json");
}

} // namespace
} // namespace vorna::core
