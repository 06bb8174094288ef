#include "core/stores/index_settings.h"

#include <gtest/gtest.h>

#include "core/json/json_form.h"
#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
using Strings = std::vector<std::string>;

TEST(IndexSettingsForm, MissingKeysTakeTheirDefaultsOneByOne) {
    auto empty = json::from_json_slice<IndexSettings>(" {} ");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, IndexSettings::defaults());
    EXPECT_EQ(empty->patterns.size(), 8U);
    EXPECT_EQ(empty->patterns.back(), "actions-runner*");

    auto partial = json::from_json_slice<IndexSettings>(R"({"patterns": [], "Live": false, "x": {"y": [1]}})");
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->patterns.empty());
    EXPECT_TRUE(partial->live);

    auto array = json::from_json_slice<IndexSettings>(R"([["/a"], [], ["p"], false])");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->folders, Strings{"/a"});
    EXPECT_EQ(array->patterns, Strings{"p"});
    EXPECT_FALSE(array->live);
    EXPECT_FALSE(array->onboarded);
}

TEST(IndexSettingsForm, BadDocumentsDoNotRead) {
    for (const char* text : {"", "  ", R"({"live": null})", R"({"folders": ["/a", 3]})",
                             R"({"live": true, "live": false})", "[[], [], [], true, false, false, 1]", "{} x"}) {
        EXPECT_FALSE(json::from_json_slice<IndexSettings>(text)) << text;
    }
}

TEST(IndexSettingsForm, WritesEveryKeyInOrder) {
    IndexSettings settings;
    settings.folders = {"/home/u"};
    settings.patterns = {};
    auto text = json::to_json_pretty(settings);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\n  \"folders\": [\n    \"/home/u\"\n  ],\n  \"excluded\": [],\n  \"patterns\": [],\n"
                     "  \"live\": true,\n  \"onboarded\": false,\n  \"semantic_prompt_off\": false\n}");
}

TEST(IndexSettings, ExclusionsSplitIntoFoldersAndPatterns) {
    IndexSettings settings;
    const Strings entries{"/tmp", "C:\\x", "c:", "\\\\srv\\s", "node_modules", "a/b", "x", "/", "1:"};
    EXPECT_EQ(settings.set_exclusions(entries), 5U);
    EXPECT_EQ(settings.excluded, (Strings{"/tmp", "C:\\x", "c:", "\\\\srv\\s", "/"}));
    EXPECT_EQ(settings.patterns, (Strings{"node_modules", "a/b", "x", "1:"}));
    EXPECT_EQ(settings.exclusion_list(),
              (Strings{"/tmp", "C:\\x", "c:", "\\\\srv\\s", "/", "node_modules", "a/b", "x", "1:"}));
}

using IndexSettingsFile = vorna::testing::TempFolderTest;

TEST_F(IndexSettingsFile, TwoWindowsMergeTheirOwnChanges) {
    auto path = temp / "explorer" / "index-settings.json";
    IndexSettings start;
    start.folders = {"/y"};
    ASSERT_TRUE(write_json_file_atomic(path, start));

    // Window A adds /x; window B, whose base predates /x, removes /y and turns live off.
    IndexSettings a = start;
    a.folders.push_back("/x");
    ASSERT_TRUE(IndexSettings::update_locked(path, start, a));
    IndexSettings b = start;
    b.folders.clear();
    b.live = false;
    b.folders.push_back("/x/"); // already there once A's change is on disk
    auto merged = IndexSettings::update_locked(path, start, b);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->folders, Strings{"/x"});
    EXPECT_FALSE(merged->live);
    EXPECT_EQ(load_index_settings_or_default(path), merged);
}

TEST_F(IndexSettingsFile, AMissingFileMergesIntoTheDefaultsAndABadOneIsLeftAlone) {
    auto path = temp / "index-settings.json";
    IndexSettings base;
    IndexSettings current = base;
    current.onboarded = true;
    auto merged = IndexSettings::update_locked(path, base, current);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->onboarded);
    EXPECT_EQ(merged->patterns.size(), 8U);

    temp.write_file("index-settings.json", R"({"live": null, "folders": ["/mine"]})");
    EXPECT_FALSE(IndexSettings::update_locked(path, base, current));
    EXPECT_FALSE(load_index_settings_or_default(path));
    EXPECT_EQ(read_file(path), R"({"live": null, "folders": ["/mine"]})");
    EXPECT_EQ(load_index_settings_or_default(temp / "none.json"), IndexSettings::defaults());
}

} // namespace
} // namespace vorna::core
