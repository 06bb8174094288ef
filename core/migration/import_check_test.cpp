#include "core/migration/import_check.h"

#include <gtest/gtest.h>

#include "core/migration/legacy_import.h"
#include "core/migration/legacy_snapshot.h"
#include "core/shortcuts/key_combination.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace st = import_status;
using S = SnapshotSection;

// The failing checks as "section: label".
std::vector<std::string> failures(const std::vector<ImportCheck>& checks) {
    std::vector<std::string> out;
    for (const ImportCheck& check : checks)
        if (!check.ok) out.push_back(std::string(snapshot_section_name(check.section)) + ": " + check.label);
    return out;
}

LegacyData everything() {
    LegacyData d;
    d.shortcut = GlobalShortcut{split_shortcut_text("cmd+space"), true};
    d.browser_shortcut = GlobalShortcut{std::nullopt, false};
    d.categories = Categories{true, true, false, true};
    d.history = History{1, {{"k", Use{1, 2.5, {}}}}, {{"s", false}}, {}, std::nullopt};
    d.quick_links = std::vector<QuickLink>{{"1", "n", "/t", "", "link"}};
    d.favorites = std::vector<std::string>{"/f", "/f/"};
    d.sidebar = SidebarSettings{};
    d.explorer_shortcuts = LegacyExplorerShortcuts{ShortcutProfile::custom, {{"custom.back", "alt+left"}}, std::nullopt};
    d.view_state = ViewState{};
    d.file_tags = std::vector<Tagged>{{"/a", {"Red"}}, {"/b", {"Blue", "Red"}}};
    d.used_tags = std::vector<std::string>{"Red", "Blue"};
    d.index = LegacyIndex{{"/docs"}, {"*.log"}, false};
    d.workspaces = std::vector<LegacyWorkspace>{
        {"w", "Work", {"/w"}, 0, "columns2", std::nullopt, {{"/p", "", ""}}, std::nullopt, false, false}};
    d.file_shelf = std::vector<std::string>{"/s"};
    d.recent_servers = std::vector<std::string>{"smb://h/x"};
    d.index_live = false;
    return d;
}

class ImportCheckTest : public testing::TempFolderTest {};

TEST_F(ImportCheckTest, ConfirmsEverySectionAnImportWrote) {
    const LegacyData data = everything();
    const Report report = import_legacy_data(temp.path(), data, 1);
    ASSERT_TRUE(report.complete);
    const auto checks = verify_legacy_import(data, report, temp.path());
    EXPECT_EQ(checks.size(), 16u); // every section but the content shortcut, which the data lacks
    EXPECT_TRUE(failures(checks).empty()) << ::testing::PrintToString(failures(checks));
    // indexLive is checked against the index settings the same run imported.
    EXPECT_EQ(checks.back().label, "explorer/index-settings.json live=false");

    // A second run keeps everything, so nothing is left to check.
    const Report again = import_legacy_data(temp.path(), data, 2);
    EXPECT_TRUE(verify_legacy_import(data, again, temp.path()).empty());
}

TEST_F(ImportCheckTest, ShowsWhatTheStoresHoldWhenTheyDiffer) {
    LegacyData data = everything();
    const Report report = import_legacy_data(temp.path(), data, 1);
    temp.write_file("explorer/tags-used.txt", "Red\n\r\nBlue\r\n\n");
    EXPECT_TRUE(failures(verify_legacy_import(data, report, temp.path())).empty());

    temp.write_file("explorer/tags-used.txt", "Red \nBlue");
    temp.write_file("explorer/tags.json", R"({"files": {}, "used": []})");
    std::filesystem::remove(temp / "explorer/sidebar.json");
    data.sidebar = SidebarSettings{200.0F, ""};
    EXPECT_EQ(failures(verify_legacy_import(data, report, temp.path())),
              (std::vector<std::string>{"sidebar: SidebarSettings { width: 224.0, collapsed: \"\" }",
                                        "fileTags: 2 files, different: [\"/a\", \"/b\"]",
                                        "usedTags: Red , Blue"}));

    std::filesystem::remove(temp / "settings.json");
    EXPECT_EQ(failures(verify_legacy_import(data, report, temp.path())).front(), "shortcut: None");
}

TEST(ImportCheckRows, LabelsOfSettingsAndTheSnapshot) {
    testing::TempFolder temp;
    LegacyData data;
    data.shortcut = GlobalShortcut{split_shortcut_text("cmd+space"), true};
    data.categories = Categories{};
    data.index_live = true;
    const Report report = import_legacy_data(temp.path(), data, 1);
    auto checks = verify_legacy_import(data, report, temp.path());
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].label, "(Some(\"super+space\"), true)");
    EXPECT_EQ(checks[1].label, "Some(Categories { commands: true, apps: true, files: true, folders: true })");
    EXPECT_EQ(checks[2].label, "migration/legacy-snapshot.json (true, 1)");
    EXPECT_TRUE(checks[0].ok && checks[1].ok && checks[2].ok);

    // A stored shortcut without a key passes only against a legacy one without a key.
    LegacyData other = data;
    other.shortcut = GlobalShortcut{std::nullopt, true};
    EXPECT_FALSE(verify_legacy_import(other, report, temp.path())[0].ok);

    std::filesystem::remove(temp / legacy_snapshot_path);
    EXPECT_FALSE(verify_legacy_import(data, report, temp.path())[2].ok);

    // Items in other states are passed over, however the stores look.
    Report passed = report;
    passed.items = {{S::favorites, st::Kept{"explorer/favorites.json"}}, {S::history, st::Failed{"x"}},
                    {S::index, st::InPlace{"d"}}, {S::sidebar, st::Absent{}}};
    EXPECT_TRUE(verify_legacy_import(data, passed, temp.path()).empty());
}

} // namespace
} // namespace vorna::core
