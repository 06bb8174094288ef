#include "core/stores/tags.h"

#include <gtest/gtest.h>

#include "core/json/json_form.h"
#include "core/path/path.h"

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

TEST(TagIndex, OneTagPerFoldedNameWithTheNewestSpellingFirstInUsed) {
    TagIndex index;
    index.replace_tags("/p", Strings{"  Work\t", "work", "WORK", "Wo rk", " ", "\u3000"});
    EXPECT_EQ(index.tags_of("/p"), Strings{"Work"});
    EXPECT_EQ(index.used, Strings{"Wo rk"});

    index.replace_tags("/q", Strings{"a", "b"});
    EXPECT_EQ(index.used, (Strings{"b", "a", "Wo rk"}));

    index.replace_tags("/p", Strings{" ", ""});
    EXPECT_FALSE(index.tags_of("/p"));
    set_tag_store_entry(index, "/p", Strings{" "});
    EXPECT_EQ(index.tags_of("/p"), Strings{});
    EXPECT_EQ(index.used.size(), 3U);
}

TEST(TagIndex, UsedKeepsTheThirtyNewest) {
    TagIndex index;
    for (int i = 0; i < 31; ++i) index.add_tag("/p", "t" + std::to_string(i));
    ASSERT_EQ(index.used.size(), max_used_tags);
    EXPECT_EQ(index.used.front(), "t30");
    EXPECT_EQ(index.used.back(), "t1");
    EXPECT_EQ(index.tags_of("/p")->size(), 31U);
}

TEST(TagIndex, EntriesAreFoundByPathKey) {
    TagIndex index;
    index.add_tag("C:\\Docs", "x");
    EXPECT_EQ(index.tags_of("c:/docs/"), Strings{"x"});
    EXPECT_EQ(index.files.begin()->second.path, "C:\\Docs");
    EXPECT_FALSE(index.tags_of("/docs"));
    index.remove_entry("c:\\DOCS");
    EXPECT_TRUE(index.files.empty());
    EXPECT_EQ(index.used, Strings{"x"});
}

TEST(TagIndex, MovingCarriesTheTagsOfEverythingBelow) {
    TagIndex index;
    index.add_tag("/a/b", "one");
    index.add_tag("/a/b/c/d.txt", "two");
    index.add_tag("/a/bc", "three");
    index.add_tag("/x/y", "replaced");
    const auto used = index.used;
    index.move_entries("/a/b/", "/x/y//");
    EXPECT_EQ(index.tags_of("/x/y"), Strings{"one"});
    EXPECT_EQ(index.files.at(path_key("/x/y/c/d.txt")).path, "/x/y/c/d.txt");
    EXPECT_EQ(index.tags_of("/x/y/c/d.txt"), Strings{"two"});
    EXPECT_EQ(index.tags_of("/a/bc"), Strings{"three"});
    EXPECT_FALSE(index.tags_of("/a/b"));
    EXPECT_EQ(index.used, used);
}

TEST(TagIndexForm, ReadsEveryFormAndWritesObjects) {
    for (const char* empty : {"{}", "[]", " [ {} , [] ] "}) {
        auto index = json::from_json_slice<TagIndex>(empty);
        ASSERT_TRUE(index) << empty;
        EXPECT_EQ(*index, TagIndex{});
    }
    auto index = json::from_json_slice<TagIndex>(
        R"({"files": {"/a": ["/A", ["x"]], "/a": {"tags": [], "path": "/a", "z": 1}}, "used": ["x"]})");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->files.at("/a"), (Tagged{"/a", {}}));

    for (const char* bad : {R"({"files": {"/a": {"path": "/a"}}})", R"({"files": []})",
                            R"({"files": {"/a": {"path": "/a", "tags": [], "tags": []}}})",
                            R"({"used": [1]})", "{"}) {
        EXPECT_FALSE(json::from_json_slice<TagIndex>(bad)) << bad;
    }

    TagIndex written;
    written.add_tag("/p", "x");
    EXPECT_EQ(*json::to_json_pretty(written),
              "{\n  \"files\": {\n    \"\\\\p\": {\n      \"path\": \"/p\",\n      \"tags\": [\n        \"x\"\n"
              "      ]\n    }\n  },\n  \"used\": [\n    \"x\"\n  ]\n}");
}

} // namespace
} // namespace vorna::core
