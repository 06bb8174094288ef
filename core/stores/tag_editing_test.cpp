#include "core/stores/tag_editing.h"

#include <gtest/gtest.h>

#include "core/stores/tag_source_testing.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

class TagEditing : public vorna::testing::TempFolderTest {
protected:
    FaultyTagSource source{TagStore::open(temp / "explorer" / "tags.json")};
    Strings tags(std::string_view path) const { return source.tags_of(path).value(); }
};

TEST_F(TagEditing, EveryPathIsTriedAndOnlyTheFailingOneIsReported) {
    const Strings paths{"/a", "/b", "/c", "/d", "/e"};
    source.refuses = [](std::string_view path) { return path == "/c"; };
    const auto failures = apply_tag_changes(source, paths, Strings{"  urgent \n"}, {});
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0].path, "/c");
    EXPECT_EQ(failures[0].message, StoreError::os(EACCES).display_text());
    for (const char* path : {"/a", "/b", "/d", "/e"}) EXPECT_EQ(tags(path), Strings{"urgent"}) << path;
    EXPECT_EQ(tags("/c"), Strings{});
    // What the store holds is what a new handle reads from the file.
    EXPECT_EQ(TagStore::open(temp / "explorer" / "tags.json").tags_of("/e"), Strings{"urgent"});
}

TEST_F(TagEditing, AWriteTheStoreDidNotKeepIsReported) {
    source.drop_writes = true;
    const auto failures = apply_tag_changes(source, Strings{"/a"}, Strings{"x"}, {});
    EXPECT_EQ(failures, (std::vector<TagFailure>{{"/a", "태그를 저장하지 못했습니다."}}));
}

TEST_F(TagEditing, ChangesCompareFoldedNamesAndSkipWritesThatChangeNothing) {
    ASSERT_TRUE(source.set_tags("/p", Strings{"Work", "빨간색", "urgent"}));
    const int before = source.writes;
    const struct {
        Strings add;
        Strings remove;
        Strings after;
        bool reported;
    } steps[] = {
        {{"WORK"}, {}, {"Work", "빨간색", "urgent"}, false},     // already there: nothing written
        {{" \r\n "}, {}, {"Work", "빨간색", "urgent"}, false},    // cleans to nothing
        {{}, {"Red"}, {"Work", "빨간색", "urgent"}, false},       // another spelling of the colour stays
        {{}, {"URGENT"}, {"Work", "빨간색"}, false},              // removes the stored spelling
        {{"Work"}, {"work"}, {"빨간색", "Work"}, true},           // added last, read back as still there
        {{"Work"}, {"Work"}, {"빨간색", "Work"}, false},          // comes out equal: nothing written or said
    };
    for (const auto& step : steps) {
        const auto failures = apply_tag_changes(source, Strings{"/p"}, step.add, step.remove);
        EXPECT_EQ(tags("/p"), step.after);
        EXPECT_EQ(!failures.empty(), step.reported);
        if (!failures.empty()) {
            EXPECT_EQ(failures[0].message, tags_not_saved_text);
        }
    }
    EXPECT_EQ(source.writes - before, 2);
}

TEST_F(TagEditing, SelectionTallyAndSuggestions) {
    ASSERT_TRUE(source.set_tags("/1", Strings{"A", "b", "a"}));
    ASSERT_TRUE(source.set_tags("/2", Strings{"a"}));
    ASSERT_TRUE(source.set_tags("/3", Strings{"B"}));
    EXPECT_EQ(tags_of_selection(source, Strings{"/1", "/2", "/3"}), (TagTally{{}, {"A", "b"}}));
    EXPECT_EQ(tags_of_selection(source, Strings{"/1", "/2"}), (TagTally{{"A"}, {"b"}}));
    EXPECT_EQ(tags_of_selection(source, Strings{"/missing", "/1"}), (TagTally{{}, {"A", "b"}}));
    EXPECT_EQ(tags_of_selection(source, Strings{}), TagTally{});

    FaultyTagSource fresh{TagStore::open(temp / "other" / "tags.json")};
    ASSERT_TRUE(fresh.set_tags("/x", Strings{"Urgent"}));
    EXPECT_EQ(tag_suggestions(fresh, Strings{"Gray", "urgent", ""}),
              (Strings{"Gray", "urgent", "Green", "Purple", "Blue", "Yellow", "Red", "Orange"}));
}

} // namespace
} // namespace vorna::core
