#include "core/explorer_util/task_results.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(TaskResults, ArchiveResultNeedsAPendingTask) {
    ArchiveTaskLog<int, std::string> log;
    record_archive_result(log, std::string("dropped"));
    EXPECT_TRUE(log.finished.empty());

    log.pending = 7;
    record_archive_result(log, std::string("done"));
    EXPECT_FALSE(log.pending);
    EXPECT_EQ(log.finished, (std::vector<std::pair<int, std::string>>{{7, "done"}}));
}

TEST(TaskResults, ExtractResultKeepsPathsAndDistinctNames) {
    using Items = std::vector<std::string>;
    ExtractTaskLog<int, Items> log;
    log.names = {"a"};
    log.pending = 1;
    // A result without items still ends the pending task and brings its paths.
    record_extract_result(log, ExtractTaskResult<Items>{std::nullopt, {"/x/a"}, {"a", "b", "b"}});
    EXPECT_FALSE(log.pending);
    EXPECT_TRUE(log.finished.empty());
    EXPECT_EQ(log.paths, (std::vector<std::string>{"/x/a"}));
    EXPECT_EQ(log.names, (std::vector<std::string>{"a", "b"}));

    log.pending = 2;
    record_extract_result(log, ExtractTaskResult<Items>{Items{"i"}, {"/x/c"}, {"B"}});
    EXPECT_EQ(log.finished, (std::vector<std::pair<int, Items>>{{2, {"i"}}}));
    EXPECT_EQ(log.paths, (std::vector<std::string>{"/x/a", "/x/c"}));
    EXPECT_EQ(log.names, (std::vector<std::string>{"a", "b", "B"}));

    record_extract_result(log, ExtractTaskResult<Items>{Items{"j"}, {}, {}});
    EXPECT_EQ(log.finished.size(), 1u);
}

struct Receiver {
    std::vector<int> taken;
    bool answer = true;
    bool accept_scan_result(int value) { return take(value); }
    bool accept_result(int value) { return take(value); }
    bool take(int value) {
        taken.push_back(value);
        return answer;
    }
};

TEST(TaskResults, ResultsReachOnlyAnOpenTool) {
    Receiver receiver{.answer = false};
    EXPECT_FALSE(deliver_cleanup_result(static_cast<Receiver*>(nullptr), 1));
    EXPECT_FALSE(apply_sync_accept(static_cast<Receiver*>(nullptr), 1));
    EXPECT_FALSE(deliver_cleanup_result(&receiver, 2));
    receiver.answer = true;
    EXPECT_TRUE(apply_sync_accept(&receiver, 3));
    EXPECT_EQ(receiver.taken, (std::vector<int>{2, 3}));
}

TEST(TaskResults, NextPendingPath) {
    std::deque<std::optional<std::string>> queue{std::nullopt, "/a", "/b"};
    std::optional<std::string> current;
    EXPECT_EQ(next_pending_path(queue, current), std::nullopt); // an empty entry is used up
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(next_pending_path(queue, current), "/a");
    EXPECT_EQ(current, "/a");
    EXPECT_EQ(next_pending_path(queue, current), std::nullopt); // "/a" is still current
    EXPECT_EQ(queue.size(), 1u);
    current.reset();
    EXPECT_EQ(next_pending_path(queue, current), "/b");
    current.reset();
    EXPECT_EQ(next_pending_path(queue, current), std::nullopt);
    EXPECT_FALSE(current);
}

TEST(TaskResults, SetIfChanged) {
    std::string slot = "a";
    EXPECT_EQ(set_if_changed(slot, "a"), std::nullopt);
    EXPECT_EQ(set_if_changed(slot, "b"), "b");
    EXPECT_EQ(slot, "b");
}

} // namespace
} // namespace vorna::core
