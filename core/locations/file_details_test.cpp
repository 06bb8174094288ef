// The details cache over real files; the cache and the provider are the
// process's own, so each test works on paths no other test uses.
#include "core/locations/file_details.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

class FileDetailsTest : public vorna::testing::TempFolderTest {};

void set_access_time(const std::filesystem::path& path, std::int64_t seconds, int flags) {
    const timespec times[2] = {{seconds, 500'000'000}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, flags), 0);
}

TEST_F(FileDetailsTest, DatesAreThoseOfTheItemItselfAndMissingItemsHaveNone) {
    const auto target = temp.write_file("target.txt", "x");
    const auto link = temp / "link";
    std::filesystem::create_symlink(target, link);
    set_access_time(target, 1'000'000, 0);
    set_access_time(link, 2'000'000, AT_SYMLINK_NOFOLLOW);

    EXPECT_EQ(file_dates_of(target.string()).last_used, 1'000'000.5);
    const FileDetails of_link = file_details(link.string());
    EXPECT_EQ(of_link.last_used, 2'000'000.5);
    EXPECT_EQ(of_link.added, std::nullopt);
    EXPECT_EQ(of_link.version, std::nullopt);

    const std::string missing = (temp / "missing").string();
    const std::size_t before = file_details_cache_size();
    EXPECT_EQ(file_details(missing), FileDetails{});
    EXPECT_EQ(file_details_cache_size(), before + 1) << "an absent answer is cached too";
    temp.write_file("missing", "now here");
    EXPECT_EQ(file_details(missing), FileDetails{}) << "the cache answers until it is emptied";
}

TEST_F(FileDetailsTest, TheCacheIsEmptiedWholeAtItsLimit) {
    std::size_t n = 0;
    while (file_details_cache_size() < file_details_cache_limit) {
        (void)file_details(fmt::format("{}/filler-{}", temp.path().string(), n++));
    }
    (void)file_details((temp / "one-more").string());
    EXPECT_EQ(file_details_cache_size(), 1U);
}

TEST_F(FileDetailsTest, TheProviderWinsWhereItAnswersAndEntriesKeepTheirOwnTexts) {
    const std::string mine = temp.path().string();
    // The provider answers only for this test's folder; other tests see the
    // file's own dates as if none were set.
    const bool first = set_file_details_provider([mine](std::string_view path, std::optional<double> last_used) {
        FileDetails given;
        if (!path.starts_with(mine)) return given;
        given.added = last_used;
        given.version = "2.1";
        return given;
    });
    ASSERT_TRUE(first);
    EXPECT_FALSE(set_file_details_provider([](std::string_view, std::optional<double>) { return FileDetails{}; }));

    const auto file = temp.write_file("app.bin", "x");
    set_access_time(file, 3'000'000, 0);
    const FileDetails details = file_details(file.string());
    EXPECT_EQ(details.last_used, 3'000'000.5);
    EXPECT_EQ(details.added, 3'000'000.5);

    Entry entry = Entry::make(file.string(), true);
    EXPECT_EQ(details_text_column(entry, ColumnKind::version), "2.1");
    EXPECT_EQ(details_text_column(entry, ColumnKind::description), std::nullopt);
    EXPECT_EQ(details_text_column(entry, ColumnKind::name), std::nullopt);
    entry.set_version("own");
    EXPECT_EQ(details_text_column(entry, ColumnKind::version), "own");
}

} // namespace
} // namespace vorna::core
