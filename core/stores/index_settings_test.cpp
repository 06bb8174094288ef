#include "core/stores/index_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/json/json_form.h"
#include "core/store/json_store.h"
#include "test_support/child_process.h"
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

TEST(IndexSettings, DefaultsAndTheExclusionListInStoredOrder) {
    const IndexSettings defaults = IndexSettings::defaults();
    const Strings builtin{"node_modules", "DerivedData", "bower_components", "site-packages",
                          "go/pkg/mod",   "Pods",        "__pycache__",      "actions-runner*"};
    EXPECT_TRUE(defaults.folders.empty());
    EXPECT_TRUE(defaults.excluded.empty());
    EXPECT_EQ(defaults.patterns, builtin);
    EXPECT_TRUE(defaults.live);
    EXPECT_FALSE(defaults.onboarded);
    EXPECT_FALSE(defaults.semantic_prompt_off);
    EXPECT_EQ(defaults.exclusion_list(), builtin);

    IndexSettings with_folder;
    with_folder.excluded = {"/a"};
    Strings expected{"/a"};
    expected.insert(expected.end(), builtin.begin(), builtin.end());
    EXPECT_EQ(with_folder.exclusion_list(), expected);
}

TEST(IndexSettings, EntriesGoWhereTheirFormSays) {
    IndexSettings settings;
    EXPECT_EQ(settings.set_exclusions(Strings{"/x", "tmp", "C:\\Temp", "\\\\srv\\share", "a"}), 3U);
    EXPECT_EQ(settings.excluded, (Strings{"/x", "C:\\Temp", "\\\\srv\\share"}));
    EXPECT_EQ(settings.patterns, (Strings{"tmp", "a"}));

    // Nothing is trimmed or dropped, and an empty entry counts as a folder.
    EXPECT_EQ(settings.set_exclusions(Strings{"", " tmp", "/x", "/x", "\\"}), 3U);
    EXPECT_EQ(settings.excluded, (Strings{"", "/x", "/x"}));
    EXPECT_EQ(settings.patterns, (Strings{" tmp", "\\"}));

    // Entries stored in the wrong list show under their own form.
    settings.excluded = {"/a", "cache"};
    settings.patterns = {"D:\\b", "*.o"};
    EXPECT_EQ(settings.exclusions_by_form(), (ExclusionsByForm{{"/a", "D:\\b"}, {"cache", "*.o"}}));
}

TEST(IndexSettings, AddExclusionSkipsEmptyAndKnownEntries) {
    IndexSettings settings;
    settings.patterns.clear();
    struct Case {
        const char* entry;
        bool added;
    };
    const Case cases[] = {{"", false},         {"/data/", true},      {"/data", false}, {"C:\\Temp", true},
                          {"c:\\temp\\", false}, {"build", true},     {"build", false}, {"Build", true},
                          {"/", true}};
    for (const auto& c : cases) EXPECT_EQ(settings.add_exclusion(c.entry), c.added) << c.entry;
    EXPECT_EQ(settings.excluded, (Strings{"/data", "C:\\Temp", "/"}));
    EXPECT_EQ(settings.patterns, (Strings{"build", "Build"}));
}

TEST(IndexSettings, NormalizesTypedExclusions) {
    struct Case {
        const char* typed;
        std::optional<std::string> entry;
    };
    const Case cases[] = {
        {"  build/ ", "build"},
        {"a//b/", "a/b"},
        {"\u3000node_modules\n", "node_modules"},
        {"/tmp//x ", "/tmp//x"},
        {"C:\\My Files\\", "C:\\My Files\\"},
        {"*.o", "*.o"},
        {"a/**/b", "a/**/b"},
        {"Cafe\u0301", "Caf\u00e9"},
        {"../x", std::nullopt},
        {"./x", std::nullopt},
        {"a/../b", std::nullopt},
        {"*/**//*", std::nullopt},
        {"***", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"//", "//"}, // begins with "/": a folder path, kept as typed
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_exclusion_input(c.typed), c.entry) << c.typed;
}

TEST(IndexSettings, ChangesFromTellsWhatTheFileChanged) {
    IndexSettings current;
    current.folders = {"/a", "/b", "C:\\Docs"};
    current.excluded = {"/x"};
    EXPECT_EQ(IndexSettings::changes_from(current, current), IndexSettingsChange{});

    IndexSettings loaded = current;
    loaded.folders = {"c:\\docs", "/c", "/a", "/d"};
    loaded.live = false;
    auto change = IndexSettings::changes_from(current, loaded);
    EXPECT_EQ(change.removed_folders, Strings{"/b"});
    EXPECT_EQ(change.added_folders, (Strings{"/c", "/d"}));
    EXPECT_EQ(change.exclusions, std::nullopt);
    EXPECT_EQ(change.live, false);

    // Exclusions compare as sets of paths: order and repeats do not count.
    IndexSettings ab;
    ab.excluded = {};
    ab.patterns = {"a", "b"};
    IndexSettings ba = ab;
    ba.patterns = {"b", "a", "b"};
    EXPECT_EQ(IndexSettings::changes_from(ab, ba).exclusions, std::nullopt);
    IndexSettings none = ab;
    none.patterns.clear();
    EXPECT_EQ(IndexSettings::changes_from(none, none).exclusions, std::nullopt);
    EXPECT_EQ(IndexSettings::changes_from(none, ab).exclusions, (Strings{"a", "b"}));
    EXPECT_EQ(IndexSettings::changes_from(ab, none).exclusions, Strings{});
}

TEST(IndexSettings, MergePathListChangeAddsThenRemoves) {
    struct Case {
        Strings target, old, next, merged;
    };
    const Case cases[] = {
        {{"/f", "/q"}, {"/q"}, {"/q", "/p"}, {"/f", "/q", "/p"}},
        {{"/f", "/q"}, {"/q"}, {}, {"/f"}},
        {{"/f"}, {"/q"}, {}, {"/f"}},                  // removed elsewhere already
        {{"/p"}, {}, {"/p/"}, {"/p"}},                 // added elsewhere already
        {{"C:\\A"}, {"c:\\a"}, {}, {}},                // path keys for drive letters
        {{"/A"}, {"/a"}, {}, {"/A"}},                  // bytes otherwise
        {{"/f"}, {"/r"}, {"/s", "/r"}, {"/f", "/s"}},  // the target's own order is kept
    };
    for (const auto& c : cases) {
        Strings target = c.target;
        merge_path_list_change(target, c.old, c.next);
        EXPECT_EQ(target, c.merged);
    }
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

TEST_F(IndexSettingsFile, EachWindowKeepsTheOthersEdits) {
    auto path = temp / "index-settings.json";
    IndexSettings start;
    start.folders = {"/q"};
    ASSERT_TRUE(write_json_file_atomic(path, start));

    IndexSettings a = start;
    a.folders.push_back("/p");
    ASSERT_TRUE(IndexSettings::update_locked(path, start, a));
    IndexSettings b = start;
    b.folders.clear();
    auto merged = IndexSettings::update_locked(path, start, b);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->folders, Strings{"/p"});

    // A window that left a switch alone keeps the file's value of it.
    IndexSettings c = *merged;
    c.live = false;
    ASSERT_TRUE(IndexSettings::update_locked(path, *merged, c));
    IndexSettings d = *merged;
    d.semantic_prompt_off = true;
    auto last = IndexSettings::update_locked(path, *merged, d);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->live);
    EXPECT_TRUE(last->semantic_prompt_off);
    EXPECT_EQ(IndexSettings::load_or_default(path), last);
}

constexpr int exclusion_saves = 15;

// Whether the file holds the excluded folder, checked until it does or the
// time runs out.
bool wait_for_exclusion(const std::filesystem::path& path, const std::string& folder) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        auto file = IndexSettings::load_or_default(path);
        if (file && std::ranges::count(file->excluded, folder) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// One window's saves: each adds an exclusion of its own and the first also
// removes a built-in pattern, starting each time from what it last saved.
// After its first save it waits for the other window's first, so the rest
// of the saves of both run at the same time.
bool save_exclusions(const std::filesystem::path& path, const std::string& who, const std::string& other,
                     const std::string& removed) {
    IndexSettings base = IndexSettings::defaults();
    for (int i = 0; i < exclusion_saves; ++i) {
        IndexSettings edited = base;
        edited.add_exclusion("/" + who + "-" + std::to_string(i));
        edited.add_exclusion(who + "-" + std::to_string(i));
        if (i == 0) std::erase(edited.patterns, removed);
        auto merged = IndexSettings::update_locked(path, base, edited);
        if (!merged) return false;
        base = std::move(*merged);
        if (i == 0 && !wait_for_exclusion(path, "/" + other + "-0")) return false;
    }
    return true;
}

// The body of the second process; it runs only when the test below starts it.
TEST(IndexSettingsChild, SavesExclusionsUnderTheLock) {
    const char* path = std::getenv("VORNA_TEST_INDEX_SETTINGS");
    if (path == nullptr) GTEST_SKIP() << "runs as a child of TwoProcessesSavingAtOnceLoseNoEdit";
    ASSERT_TRUE(save_exclusions(path, "child", "parent", "Pods"));
}

TEST_F(IndexSettingsFile, TwoProcessesSavingAtOnceLoseNoEdit) {
    const auto path = temp / "explorer" / "index-settings.json";
    vorna::testing::ChildResult child;
    std::thread child_runner([&] {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        child = vorna::testing::run_child({self, "--gtest_filter=IndexSettingsChild.SavesExclusionsUnderTheLock"},
                                          {.time_limit = std::chrono::seconds(120),
                                           .extra_environment = {"VORNA_TEST_INDEX_SETTINGS=" + path.string()}});
    });
    const bool saved = save_exclusions(path, "parent", "child", "__pycache__");
    child_runner.join();
    ASSERT_TRUE(saved);
    ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
    ASSERT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;

    auto file = IndexSettings::load_or_default(path);
    ASSERT_TRUE(file);
    for (const std::string who : {"child", "parent"}) {
        for (int i = 0; i < exclusion_saves; ++i) {
            const std::string name = who + "-" + std::to_string(i);
            EXPECT_EQ(std::ranges::count(file->excluded, "/" + name), 1) << name;
            EXPECT_EQ(std::ranges::count(file->patterns, name), 1) << name;
        }
    }
    EXPECT_EQ(file->excluded.size(), 2U * exclusion_saves);
    EXPECT_EQ(std::ranges::count(file->patterns, "Pods"), 0);
    EXPECT_EQ(std::ranges::count(file->patterns, "__pycache__"), 0);
    EXPECT_EQ(file->patterns.size(), 6U + 2U * exclusion_saves);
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

TEST(IndexSettings, UnionPathsKeepsTheFirstListAndAddsWhatItLacks) {
    const std::vector<std::string> first = {"/a", "/a"};
    const std::vector<std::string> second = {"/b", "/b", "/A"};
    // Linux paths compare byte for byte; repeats of the first list stay.
    EXPECT_EQ(union_paths(first, second), (std::vector<std::string>{"/a", "/a", "/b", "/A"}));
    const std::vector<std::string> windows = {"C:\\Data"};
    const std::vector<std::string> other_case = {"c:\\data", "D:\\x"};
    EXPECT_EQ(union_paths(windows, other_case), (std::vector<std::string>{"C:\\Data", "D:\\x"}));
}

} // namespace
} // namespace vorna::core
