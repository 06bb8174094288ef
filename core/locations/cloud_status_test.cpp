// The cloud book's rules with times handed in, and a download's check over a
// provider that answers from a script.
#include "core/locations/cloud_status.h"

#include <deque>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"

namespace vorna::core {
namespace {

using namespace std::chrono_literals;

const CloudInstant start = CloudInstant{} + 1000s;
const std::string item = "/drive/a.txt";

TEST(CloudBook, AReadIsDueForANewPathThenOnlyMoreThanThreeSecondsAfterTheLast) {
    CloudBook book;
    EXPECT_EQ(book.status_name(item), "none");
    const std::optional<CloudStamp> first = book.begin_read(item, start);
    ASSERT_TRUE(first);
    EXPECT_EQ(book.status_name(item), "reading");
    EXPECT_FALSE(book.begin_read(item, start + 10s)) << "a read in flight, the record still reading";
    EXPECT_TRUE(book.finish_read(item, *first, CloudStatus::offline, start)) << "became known: redraw";
    EXPECT_EQ(book.status_name(item), "offline");

    const struct {
        std::chrono::nanoseconds after;
        bool due;
    } cases[] = {{3s, false}, {-1s, false}, {3s + 1ns, true}};
    for (const auto& c : cases) {
        CloudBook copy = book;
        EXPECT_EQ(copy.begin_read(item, start + c.after).has_value(), c.due) << c.after.count();
        if (c.due) {
            EXPECT_FALSE(copy.begin_read(item, start + 10s)) << "refresh pending: once";
            EXPECT_EQ(copy.status_name(item), "offline") << "the old status stays while it is read again";
        }
    }
    // The same status read again asks for no redraw; a changed one does.
    const std::optional<CloudStamp> again = book.begin_read(item, start + 4s);
    ASSERT_TRUE(again);
    EXPECT_FALSE(book.finish_read(item, *again, CloudStatus::offline, start + 4s));
    const std::optional<CloudStamp> third = book.begin_read(item, start + 8s);
    ASSERT_TRUE(third);
    EXPECT_TRUE(book.finish_read(item, *third, CloudStatus::local, start + 8s));
    EXPECT_EQ(book.status_name(item), "local");
}

TEST(CloudBook, ADownloadMakesEarlierReadsStaleAndStartsOnlyFromOnlineOnly) {
    CloudBook book;
    EXPECT_FALSE(book.begin_download(item)) << "no record";
    const std::optional<CloudStamp> read = book.begin_read(item, start);
    ASSERT_TRUE(read);
    EXPECT_FALSE(book.begin_download(item)) << "still reading";
    book.finish_read(item, *read, CloudStatus::local, start);
    EXPECT_FALSE(book.begin_download(item)) << "already local";
    EXPECT_TRUE(book.is_current(item, *read)) << "refused downloads leave the generation alone";

    // Online only, a refresh in flight, then a download: the refresh's answer is dropped.
    CloudBook offline;
    offline.finish_read(item, *offline.begin_read(item, start), CloudStatus::offline, start);
    const std::optional<CloudStamp> refresh = offline.begin_read(item, start + 4s);
    ASSERT_TRUE(refresh);
    const std::optional<CloudStamp> download = offline.begin_download(item);
    ASSERT_TRUE(download);
    EXPECT_EQ(offline.status_name(item), "downloading");
    EXPECT_FALSE(offline.finish_read(item, *refresh, CloudStatus::offline, start + 5s));
    EXPECT_EQ(offline.status_name(item), "downloading");
    EXPECT_FALSE(offline.begin_read(item, start + 60s)) << "no read while downloading";

    // A second download supersedes the first; only the second's end counts.
    offline.finish_download(item, *download, CloudDownloadEnd::not_finished, CloudStatus::offline, start + 6s);
    const std::optional<CloudStamp> second = offline.begin_download(item);
    ASSERT_TRUE(second);
    EXPECT_FALSE(offline.finish_download(item, *download, CloudDownloadEnd::done, CloudStatus::local, start + 7s));
    EXPECT_EQ(offline.status_name(item), "downloading");
    EXPECT_TRUE(offline.finish_download(item, *second, CloudDownloadEnd::unreadable, CloudStatus::offline, start + 8s));
    EXPECT_EQ(offline.status_name(item), "unknown");
    EXPECT_FALSE(offline.begin_read(item, start + 11s)) << "unknown: 3 seconds from its read too";
    EXPECT_TRUE(offline.begin_read(item, start + 12s));
}

TEST(CloudBook, AResetDropsEveryRecordAndEveryTaskStartedBefore) {
    CloudBook book;
    const std::optional<CloudStamp> read = book.begin_read(item, start);
    ASSERT_TRUE(read);
    book.reset();
    EXPECT_FALSE(book.finish_read(item, *read, CloudStatus::offline, start));
    EXPECT_EQ(book.status_name(item), "none");
    EXPECT_TRUE(book.begin_read(item, start)) << "the first refresh starts from reading again";
    EXPECT_EQ(book.status_name(item), "reading");
}

TEST(CloudTexts, EachRecordHasItsWords) {
    CloudBook book;
    EXPECT_FALSE(cloud_status_texts(book.find(item)));
    const CloudStamp stamp = *book.begin_read(item, start);
    EXPECT_FALSE(cloud_status_texts(book.find(item))) << "reading";
    const struct {
        CloudStatus status;
        std::optional<TextId> shown;
        std::optional<TextId> action;
    } cases[] = {{CloudStatus::none, std::nullopt, std::nullopt},
                 {CloudStatus::local, text::cloud_available_here, std::nullopt},
                 {CloudStatus::offline, text::cloud_online_only, text::cloud_download_now}};
    for (const auto& c : cases) {
        CloudBook copy = book;
        copy.finish_read(item, stamp, c.status, start);
        const std::optional<CloudTexts> texts = cloud_status_texts(copy.find(item));
        EXPECT_EQ(texts ? std::optional<TextId>(texts->status) : std::nullopt, c.shown);
        EXPECT_EQ(texts ? texts->action : std::nullopt, c.action);
    }
}

// Answers status reads from a list, the last answer repeating.
class ScriptedProvider final : public CloudProvider {
  public:
    mutable std::deque<CloudStatus> statuses;
    std::optional<std::string> reason;
    bool is_available() const override { return true; }
    bool handles(std::string_view) const override { return true; }
    CloudStatus status(std::string_view) const override {
        const CloudStatus now = statuses.front();
        if (statuses.size() > 1) statuses.pop_front();
        return now;
    }
    std::expected<void, base::OsError> download(std::string_view) const override { return {}; }
    std::optional<std::string> download_error(std::string_view) const override { return reason; }
};

TEST(CloudDownloadCheck, AReasonCountsOnlyWhileTheItemIsStillNotLocal) {
    const struct {
        std::deque<CloudStatus> statuses;
        std::optional<std::string> reason;
        CloudStatus status;
        std::optional<std::string> error;
    } cases[] = {
        {{CloudStatus::local}, "quota", CloudStatus::local, std::nullopt},
        {{CloudStatus::offline}, std::nullopt, CloudStatus::offline, std::nullopt},
        {{CloudStatus::offline, CloudStatus::offline}, "quota", CloudStatus::offline, "quota"},
        {{CloudStatus::offline, CloudStatus::local}, "quota", CloudStatus::local, std::nullopt},
        {{CloudStatus::none, CloudStatus::none}, "gone", CloudStatus::none, "gone"},
    };
    for (const auto& c : cases) {
        ScriptedProvider provider;
        provider.statuses = c.statuses;
        provider.reason = c.reason;
        const CloudCheck check = check_cloud_download(provider, item);
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.error, c.error);
    }
}

} // namespace
} // namespace vorna::core
