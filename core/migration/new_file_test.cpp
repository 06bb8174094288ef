#include "core/migration/new_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

class NewFile : public testing::TempFolderTest {
protected:
    // The names in the folder other than the ones given.
    std::vector<std::string> leftovers(const std::filesystem::path& folder, std::vector<std::string> expected) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename();
            if (std::ranges::find(expected, name) == expected.end()) names.push_back(name);
        }
        return names;
    }
};

TEST_F(NewFile, CreatesWithParentsAndNeverReplaces) {
    const auto target = temp / "a/b/c.json";
    EXPECT_EQ(write_new_file(target, "one"), NewFileOutcome::created);
    EXPECT_EQ(testing::read_file(target), "one");
    EXPECT_EQ(write_new_file(target, "two"), NewFileOutcome::already_there);
    EXPECT_EQ(testing::read_file(target), "one");
    EXPECT_EQ(write_new_file(temp / "empty", ""), NewFileOutcome::created);
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / "empty"));
    EXPECT_EQ(std::filesystem::file_size(temp / "empty"), 0u);

    std::filesystem::create_symlink(temp / "nowhere", temp / "dangling");
    EXPECT_EQ(write_new_file(temp / "dangling", "x"), NewFileOutcome::already_there);
    EXPECT_FALSE(std::filesystem::exists(temp / "nowhere"));
    EXPECT_TRUE(leftovers(temp.path(), {"a", "empty", "dangling"}).empty());
    EXPECT_TRUE(leftovers(temp / "a/b", {"c.json"}).empty());
}

// A run killed while it wrote leaves its temporary file: the next write of
// that name removes what dead runs left, and only that.
TEST_F(NewFile, TemporariesOfAKilledRunAreRemoved) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = ".c.json." + std::to_string(child) + ".0.import.tmp";
    const std::string alive = ".c.json." + std::to_string(::getppid()) + ".0.import.tmp";
    temp.write_file(dead, "");
    temp.write_file(alive, "");
    temp.write_file(".other.json.1.0.import.tmp", "");

    EXPECT_EQ(write_new_file(temp / "c.json", "{}"), NewFileOutcome::created);
    std::vector<std::string> left = leftovers(temp.path(), {"c.json"});
    std::ranges::sort(left);
    std::vector<std::string> kept = {alive, ".other.json.1.0.import.tmp"};
    std::ranges::sort(kept);
    EXPECT_EQ(left, kept) << "only the dead run's temporary of this name goes";
    EXPECT_EQ(testing::read_file(temp / "c.json"), "{}");
}

TEST_F(NewFile, ErrorsAreValues) {
    EXPECT_EQ(write_new_file("/", "x"), NewFileOutcome::already_there);
    EXPECT_EQ(write_new_file("", "x").error().display_text(), "저장 폴더가 없음");
    EXPECT_EQ(write_new_file("t", "x").error().display_text(), "저장 폴더가 없음") << "a bare name has no folder";
    EXPECT_FALSE(std::filesystem::exists("t"));
    // A file where a folder must be stops the write, whoever runs the test.
    temp.write_file("plain", "p");
    auto blocked = write_new_file(temp / "plain/inner/x.json", "x");
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().code, 0);
}

TEST_F(NewFile, AFileThatAppearsBeforeTheLinkStaysTheirs) {
    const auto target = temp / "race.json";
    auto outcome = write_new_file(target, "ours", [&] { temp.write_file("race.json", "theirs"); });
    EXPECT_EQ(outcome, NewFileOutcome::already_there);
    EXPECT_EQ(testing::read_file(target), "theirs");
    EXPECT_TRUE(leftovers(temp.path(), {"race.json"}).empty());
}

TEST_F(NewFile, AHardLinkAtATemporaryNameKeepsItsContent) {
    // Learn which number the next temporary file takes: a first write shows
    // its own while it waits to be linked.
    const std::string prefix = ".probe." + std::to_string(::getpid()) + ".";
    std::uint64_t number = 0;
    ASSERT_EQ(write_new_file(temp / "probe", "p",
                             [&] {
                                 for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
                                     std::string name = entry.path().filename();
                                     if (name.starts_with(prefix)) number = std::stoull(name.substr(prefix.size()));
                                 }
                             }),
              NewFileOutcome::created);
    // Someone links a precious file in at the next names the writer takes;
    // it must neither be cut nor written through.
    const auto precious = temp.write_file("precious", "keep me");
    std::vector<std::filesystem::path> planted;
    for (std::uint64_t n = number + 1; n <= number + 20; ++n) {
        planted.push_back(temp / (".t.json." + std::to_string(::getpid()) + "." + std::to_string(n) + ".import.tmp"));
        std::filesystem::create_hard_link(precious, planted.back());
    }
    EXPECT_EQ(write_new_file(temp / "t.json", "new"), NewFileOutcome::created);
    EXPECT_EQ(testing::read_file(temp / "t.json"), "new");
    EXPECT_EQ(testing::read_file(precious), "keep me");
    for (const auto& path : planted)
        EXPECT_EQ(testing::read_file(path), "keep me");
}

} // namespace
} // namespace vorna::core
