#include "core/fs/read_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using ReadDirTest = vorna::testing::TempFolderTest;

// More names than one batch of kernel records holds, and every kind: each
// entry is read once, with its size and time, whatever batch it falls in.
TEST_F(ReadDirTest, LargeFoldersAreReadWholeWithKindsAndSizes) {
    const std::string long_stem(120, 'n');
    constexpr int file_count = 3000; // about 420 KiB of records
    for (int i = 0; i < file_count; ++i) {
        temp.write_file("f/" + long_stem + std::to_string(i), std::string(static_cast<std::size_t>(i % 7), 'x'));
    }
    temp.make_folder("f/sub");
    ASSERT_EQ(::symlink("missing", (temp / "f/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((temp / "f/pipe").c_str(), 0600), 0);

    const std::string folder = (temp / "f").string();
    auto entries = read_dir_entries(folder, {"sub"});
    ASSERT_TRUE(entries);
    std::map<std::string, FsEntry> by_name;
    for (FsEntry& entry : *entries) by_name.emplace(entry.name, entry);
    EXPECT_EQ(by_name.size(), entries->size()); // no name twice
    ASSERT_EQ(by_name.size(), file_count + 2u);
    EXPECT_FALSE(by_name.contains("sub"));
    EXPECT_EQ(by_name.at("link").kind, FsItemKind::Link);
    EXPECT_EQ(by_name.at("pipe").kind, FsItemKind::Other);
    EXPECT_EQ(by_name.at("pipe").size, std::nullopt);
    for (int i : {0, 1, 1234, file_count - 1}) {
        const FsEntry& entry = by_name.at(long_stem + std::to_string(i));
        EXPECT_EQ(entry.kind, FsItemKind::File);
        EXPECT_EQ(entry.size, static_cast<std::uint64_t>(i % 7));
        struct stat st{};
        ASSERT_EQ(::lstat((temp / "f" / entry.name).c_str(), &st), 0);
        EXPECT_EQ(entry.modified, epoch_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    }

    auto raw = read_dir_raw_entries(folder);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->size(), file_count + 3u);
    EXPECT_EQ(std::count_if(raw->begin(), raw->end(), [](const RawDirEntry& e) { return e.kind == FsItemKind::Folder; }),
              1);
    auto names = read_dir_raw_names(folder);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->size(), file_count + 3u);
}

// The usage listing gives the same entries, each with the space, identity and
// link count a status read of it gives, never a link's target's.
TEST_F(ReadDirTest, UsageEntriesCarryWhatAStatusReadOfEachItemTells) {
    temp.write_file("u/data.bin", std::string(20000, 'x'));
    temp.make_folder("u/sub");
    ASSERT_EQ(::link((temp / "u/data.bin").c_str(), (temp / "u/again.bin").c_str()), 0);
    ASSERT_EQ(::symlink("data.bin", (temp / "u/link").c_str()), 0);
    const std::string folder = (temp / "u").string();

    auto plain = read_dir_entries(folder);
    auto usage = read_dir_usage_entries(folder);
    ASSERT_TRUE(plain && usage);
    ASSERT_EQ(usage->size(), plain->size());
    for (std::size_t i = 0; i < usage->size(); ++i) {
        const UsageEntry& entry = (*usage)[i];
        EXPECT_EQ(entry.entry, (*plain)[i]);
        struct stat st{};
        ASSERT_EQ(::lstat((temp / "u" / entry.entry.name).c_str(), &st), 0);
        ASSERT_TRUE(entry.usage) << entry.entry.name;
        EXPECT_EQ(*entry.usage, (ItemUsage{static_cast<std::uint64_t>(st.st_blocks) * 512, st.st_dev, st.st_ino,
                                           st.st_nlink}))
            << entry.entry.name;
    }
    EXPECT_FALSE(read_dir_usage_entries((temp / "missing").string()));
}

TEST_F(ReadDirTest, FailuresAreTheSystemsErrors) {
    temp.write_file("file", "x");
    EXPECT_EQ(read_dir_entries((temp / "gone").string()).error().kind, ErrorKind::NotFound);
    EXPECT_FALSE(read_dir_raw_names((temp / "file").string()));
}

// A walk lists folder after folder into one vector: what the last folder
// left there (more records, details read for a repaired name) never shows
// in the next listing, and a failed one leaves nothing.
TEST_F(ReadDirTest, AListingRefilledIntoAnEarlierOnesRecordsIsAFreshListing) {
    temp.write_file("big/bad\xff.txt", "123");
    ASSERT_EQ(::mkfifo((temp / "big/pipe").c_str(), 0600), 0);
    for (int i = 0; i < 6; ++i) temp.write_file("big/file-with-a-long-name-" + std::to_string(i), "x");
    // As many names as the first folder's records and more: each of them is taken over.
    for (int i = 0; i < 10; ++i) temp.write_file("other/" + std::to_string(i), "x");
    temp.write_file("small/only.txt", "x");
    temp.make_folder("small/sub");

    std::vector<FsEntry> entries;
    ASSERT_TRUE(read_dir_names_first_into((temp / "big").string(), entries));
    EXPECT_EQ(entries, read_dir_names_first((temp / "big").string()).value());
    ASSERT_TRUE(std::ranges::any_of(entries, [](const FsEntry& e) { return e.modified.has_value(); }));
    for (const char* folder : {"other", "small", "big", "small"}) {
        ASSERT_TRUE(read_dir_names_first_into((temp / folder).string(), entries));
        EXPECT_EQ(entries, read_dir_names_first((temp / folder).string()).value()) << folder;
    }
    EXPECT_EQ(read_dir_names_first_into((temp / "gone").string(), entries).error().kind, ErrorKind::NotFound);
    EXPECT_TRUE(entries.empty());
}

// A folder listed from within the visit of another one's entries leaves the
// other's batch as it was.
TEST_F(ReadDirTest, AListingInsideAnotherOnesVisitKeepsBothWhole) {
    for (int i = 0; i < 5; ++i) temp.write_file("outer/o" + std::to_string(i), "x");
    for (int i = 0; i < 5; ++i) temp.write_file("inner/i" + std::to_string(i), "x");
    std::vector<std::string> outer;
    std::size_t inner_count = 0;
    auto visited = visit_dir_entries((temp / "outer").string(), [&](int, const char* name) -> FsResult<void> {
        outer.emplace_back(name);
        if (outer.size() == 1) inner_count = read_dir_raw_names((temp / "inner").string()).value().size();
        return {};
    });
    ASSERT_TRUE(visited);
    std::ranges::sort(outer);
    EXPECT_EQ(outer, (std::vector<std::string>{"o0", "o1", "o2", "o3", "o4"}));
    EXPECT_EQ(inner_count, 5u);
}

} // namespace
} // namespace vorna::core
