#include "core/stores/tag_lists.h"
#include "core/stores/tag_names.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

class TagListsTest : public vorna::testing::TempFolderTest {
protected:
    std::optional<std::filesystem::path> data() const { return temp.path(); }
    std::filesystem::path used_file() const { return temp / "explorer/tags-used.txt"; }
    std::filesystem::path hidden_file() const { return temp / "explorer/tags-hidden.txt"; }
    void write_used(std::string_view text) const { temp.write_file("explorer/tags-used.txt", text); }
    void write_hidden(std::string_view text) const { temp.write_file("explorer/tags-hidden.txt", text); }
};

TEST(TagListParse, LinesAsTheFileHoldsThem) {
    const struct {
        std::string_view text;
        Strings names;
    } cases[] = {
        {"Trip\r\nFamily\n\nWork", {"Trip", "Family", "Work"}},
        {"   \n lead\n", {"   ", " lead"}},
        {"end\r", {"end\r"}}, // a last carriage return without a line feed stays
        {"a\na\n", {"a", "a"}},
        {"", {}},
        {"ok\n\xff\xfe", {}}, // not UTF-8: nothing
    };
    for (const auto& c : cases) EXPECT_EQ(parse_tag_list(c.text), c.names) << c.text;
}

TEST_F(TagListsTest, SavingWritesNamesJoinedByLineFeedsThroughAReplacement) {
    write_hidden("old");
    struct stat before {};
    ASSERT_EQ(::stat(hidden_file().c_str(), &before), 0);
    save_tag_list(hidden_tags_path(data()), Strings{"a", "b"});
    EXPECT_EQ(vorna::testing::read_file(hidden_file()), "a\nb");
    struct stat after {};
    ASSERT_EQ(::stat(hidden_file().c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "rewritten in place instead of replaced";

    save_tag_list(hidden_tags_path(data()), Strings{});
    EXPECT_TRUE(std::filesystem::exists(hidden_file()));
    EXPECT_EQ(vorna::testing::read_file(hidden_file()), "");
    EXPECT_FALSE(used_tags_path(std::nullopt));
}

TEST_F(TagListsTest, RecordingPutsTheTagFirstOnceAndCutsAtAHundred) {
    write_used("Work\ntrip\nFamily");
    record_used_tag(data(), "Trip");
    EXPECT_EQ(load_tag_list(used_tags_path(data())), (Strings{"Trip", "Work", "Family"}));

    Strings hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back("t" + std::to_string(i));
    save_tag_list(used_tags_path(data()), hundred);
    record_used_tag(data(), "new");
    const Strings used = load_tag_list(used_tags_path(data()));
    ASSERT_EQ(used.size(), 100U);
    EXPECT_EQ(used.front(), "new");
    EXPECT_EQ(used.back(), "t98");

    // A file that was not UTF-8 is replaced by the one new name.
    write_used("\xff");
    record_used_tag(data(), "only");
    EXPECT_EQ(vorna::testing::read_file(used_file()), "only");
}

TEST_F(TagListsTest, UsingAHiddenTagShowsItAgainAndOtherTagsLeaveTheHiddenFileAlone) {
    write_hidden("Trip\nred");
    record_used_tag(data(), "TRIP");
    EXPECT_EQ(vorna::testing::read_file(hidden_file()), "red");
    record_used_tag(data(), "빨간색"); // the same colour in Korean
    EXPECT_EQ(vorna::testing::read_file(hidden_file()), "");

    write_hidden("keep");
    struct stat before {};
    ASSERT_EQ(::stat(hidden_file().c_str(), &before), 0);
    record_used_tag(data(), "other");
    struct stat after {};
    ASSERT_EQ(::stat(hidden_file().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(TagListsTest, ForgettingRemovesFromUsedAndHidesOnce) {
    write_used("a\nb");
    forget_tag(data(), "A");
    forget_tag(data(), "a");
    EXPECT_EQ(load_tag_list(used_tags_path(data())), Strings{"b"});
    EXPECT_EQ(load_tag_list(hidden_tags_path(data())), Strings{"A"});
}

TEST(CleanTagName, TrimsEachLineAndJoinsTheRestWithOneSpace) {
    EXPECT_EQ(clean_tag_name("  Summer\r\n\n  trip  2024 \n"), "Summer trip  2024");
    EXPECT_EQ(clean_tag_name(" \r\n \u3000 \n"), "");
}

TEST(RecentCustomTags, SkipsColorsAndKeepsTwelve) {
    EXPECT_EQ(recent_custom_tags(Strings{"Red", "Trip", " blue ", "Work", "파란색", "Grey"}),
              (Strings{"Trip", "Work", "Grey"}));
    Strings twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("n" + std::to_string(i));
    const Strings recent = recent_custom_tags(twenty);
    EXPECT_EQ(recent, Strings(twenty.begin(), twenty.begin() + 12));
}

} // namespace
} // namespace vorna::core
