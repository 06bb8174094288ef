#include "core/explorer_util/archive_log.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

ArchiveOutcome outcome(std::string output, std::string folder, std::optional<LocalizedMessage> warning = {}) {
    std::vector<LocalizedMessage> warnings;
    if (warning) warnings.push_back(std::move(*warning));
    return ArchiveOutcome{{std::move(output)}, std::move(folder), std::move(warnings)};
}

TEST(ArchiveLog, ABatchRunsItemByItemAndRefreshesEachFolderOnce) {
    ArchiveLog log;
    log.queue = {"/in/a.zip", "/in/b.zip", "/in/c.zip"};
    log.total = 3;
    log.start_next();
    log.start_next();  // an item is current: nothing moves
    EXPECT_EQ(log.current, "/in/a.zip");
    EXPECT_EQ(log.queue.size(), 2u);
    log.record_outcome(outcome("/in/a", "/in"));
    log.start_next();
    log.record_outcome(outcome("/in/b", "/in"));
    EXPECT_EQ(log.produced, (std::vector<std::string>{"/in/a", "/in/b"}));
    EXPECT_EQ(log.refresh, (std::vector<std::string>{"/in"}));
    EXPECT_FALSE(log.current);

    log.start_next();
    log.clear();  // drops the current and queued items, keeps what was recorded
    EXPECT_FALSE(log.current);
    EXPECT_TRUE(log.queue.empty());
    EXPECT_EQ(log.produced.size(), 2u);
}

TEST(ArchiveLog, TheReportNamesItemsOnlyInABatchOfSeveral) {
    const LocalizedMessage skipped = LocalizedMessage(276);
    const std::string not_found = ArchiveError::of(ArchiveError::Kind::NotFound).message(UiLanguage::English);
    struct Case {
        std::uint64_t total;
        bool failure;
        bool notice;
        std::optional<ArchiveReport::Alert> alert;
    };
    const Case cases[] = {
        {1, true, false, ArchiveReport::Alert{"Could not extract the archive", not_found}},
        {3, true, true,
         ArchiveReport::Alert{"Could not extract the archive", "a.zip: " + not_found + "\nb.zip: Some items were skipped"}},
        {2, false, true, ArchiveReport::Alert{"Some items were skipped", "b.zip: Some items were skipped"}},
        {3, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        ArchiveLog log;
        log.total = c.total;
        log.queue = {"/in/a.zip", "/in/b.zip", "/in/rest.zip"};
        log.start_next();
        if (c.failure) {
            log.record_failure(ArchiveError::of(ArchiveError::Kind::NotFound));
        } else {
            log.record_outcome(outcome("/in/a", "/in"));
        }
        log.start_next();
        log.record_outcome(outcome("/in/b", "/in", c.notice ? std::optional(skipped) : std::nullopt));

        ArchiveReport report = log.take_report(UiLanguage::English);
        ASSERT_EQ(report.alert.has_value(), c.alert.has_value()) << c.total;
        if (c.alert) {
            EXPECT_EQ(report.alert->title, c.alert->title);
            EXPECT_EQ(report.alert->text, c.alert->text);
        }
        EXPECT_EQ(report.refresh, (std::vector<std::string>{"/in"}));
        // The log is empty afterwards, queued items dropped.
        EXPECT_TRUE(log.queue.empty() && log.produced.empty() && log.failures.empty() && log.notices.empty());
        EXPECT_EQ(log.total, 0u);
    }
}

} // namespace
} // namespace vorna::core
