#include "core/menus/explorer_menus.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Entries = std::vector<std::string>;

// One line per entry: "---" for a separator, "[title]" for a header, and the
// label of an item followed by " (off)" when disabled, " *" when checked and
// " !" when destructive.
Entries describe(const std::vector<ContextMenuItem>& items) {
    Entries lines;
    for (const ContextMenuItem& item : items) {
        switch (item.label.kind) {
        case MenuLabel::Separator:
            lines.push_back("---");
            continue;
        case MenuLabel::Header:
            lines.push_back("[" + item.label.text + "]");
            continue;
        case MenuLabel::Item:
            break;
        }
        std::string line = item.label.text;
        if (!item.enabled) line += " (off)";
        if (item.checked) line += " *";
        if (item.destructive) line += " !";
        lines.push_back(line);
    }
    return lines;
}

std::vector<ContextCommand::Code> codes(const std::vector<ContextMenuItem>& items) {
    std::vector<ContextCommand::Code> result;
    for (const ContextMenuItem& item : items) {
        if (item.label.kind == MenuLabel::Item) result.push_back(item.command.code);
    }
    return result;
}

constexpr UiLanguage en = UiLanguage::English;

TEST(ChoiceMenus, LayoutMenuChecksOnlyTheCurrentLayout) {
    const auto items = layout_menu_items(en, PaneLayout::grid);
    EXPECT_EQ(describe(items), (Entries{"No Split", "2 Side by Side", "2 Stacked", "3 Side by Side", "3 Stacked",
                                        "4 Side by Side", "4 Stacked", "2 × 2 Grid *"}));
    for (std::uint8_t kind = 0; kind < items.size(); ++kind) {
        EXPECT_EQ(items[kind].command, ContextCommand::set_layout(static_cast<PaneLayout::Kind>(kind)));
        EXPECT_EQ(items[kind].command.layout(), PaneLayout(static_cast<PaneLayout::Kind>(kind)));
    }
}

TEST(ChoiceMenus, ColumnMenuKeepsNameCheckedAndFixed) {
    const std::vector<ColumnKind> visible{ColumnKind::tags, ColumnKind::size};
    const auto items = column_menu_items(en, visible);
    EXPECT_EQ(describe(items), (Entries{"Name (off) *", "Date Modified", "Kind", "Size *", "Date Created",
                                        "Date Last Opened", "Date Added", "Version", "Description", "Tags *"}));
    EXPECT_EQ(items[9].command, ContextCommand::toggle_column(ColumnKind::tags));
    EXPECT_EQ(items[9].command.column(), ColumnKind::tags);

    // The name column shows checked even when the visible list leaves it out.
    const auto none = column_menu_items(en, {});
    EXPECT_EQ(describe(none)[0], "Name (off) *");
    for (std::size_t i = 1; i < none.size(); ++i)
        EXPECT_FALSE(none[i].checked) << i;
}

TEST(ChoiceMenus, TabMenuEnablesByPosition) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t tabs, index;
        Entries expected;
    };
    const Case cases[] = {
        {1, 0, {"Close Tab (off)", "Close Other Tabs (off)", "Close Tabs to the Right (off)"}},
        {3, 2, {"Close Tab", "Close Other Tabs", "Close Tabs to the Right (off)"}},
        {3, 1, {"Close Tab", "Close Other Tabs", "Close Tabs to the Right"}},
        {0, 0, {"Close Tab (off)", "Close Other Tabs (off)", "Close Tabs to the Right (off)"}},
        {2, max, {"Close Tab", "Close Other Tabs", "Close Tabs to the Right (off)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(tab_menu_items(en, c.tabs, c.index)), c.expected) << c.tabs << " tabs, index " << c.index;
    }
}

TEST(ChoiceMenus, PermissionRowChecksTheCurrentLevel) {
    const auto items = permission_menu_items(en, 1, 1);
    EXPECT_EQ(describe(items), (Entries{"Read & Write", "Read Only *", "No Access"}));
    EXPECT_EQ(items[2].command, ContextCommand::set_permission(1, 2));
    EXPECT_EQ(items[2].command.first, 1);
    EXPECT_EQ(items[2].command.second, 2);

    struct Case {
        std::optional<std::uint32_t> mode;
        std::uint8_t access_class, level;
    };
    const Case cases[] = {
        {0644, 0, 0}, {0644, 1, 1}, {0640, 2, 2},         {0200, 0, 0}, {0020, 1, 0},
        {0004, 2, 1}, {0002, 2, 0}, {std::nullopt, 0, 2}, {0777, 3, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(permission_level(c.mode, c.access_class), c.level)
            << std::oct << c.mode.value_or(0) << " class " << int(c.access_class);
    }
}

TEST(ChoiceMenus, SidebarFolderTogglesFavorite) {
    EXPECT_EQ(describe(sidebar_folder_menu_items(en, {})),
              (Entries{"Open", "Open in New Tab", "---", "Add to Favorites", "Copy Path"}));
    const auto favorite = sidebar_folder_menu_items(en, {.is_favorite = true});
    EXPECT_EQ(favorite[3].label.text, "Remove from Favorites");
    EXPECT_EQ(favorite[3].command, ContextCommand::RemoveFromFavorites);
}

// The home folder's row stands under Locations, a favourite or not: no menu
// of it offers a change of the favourites that the sidebar would not show.
TEST(ChoiceMenus, TheHomeFolderOffersNoFavoritesEntry) {
    const auto favorites_entry = [](const std::vector<ContextMenuItem>& items) {
        return std::ranges::any_of(items, [](const ContextMenuItem& item) {
            return item.command == ContextCommand::AddToFavorites || item.command == ContextCommand::RemoveFromFavorites;
        });
    };
    for (const bool is_favorite : {false, true}) {
        EXPECT_FALSE(favorites_entry(sidebar_folder_menu_items(en, {.is_favorite = is_favorite, .is_home = true})));
        EXPECT_FALSE(favorites_entry(folder_menu_items(en, {.is_favorite = is_favorite, .is_home = true})));
        EXPECT_FALSE(favorites_entry(
            item_menu_items(en, {.count = 1, .is_folder = true, .is_favorite = is_favorite, .is_home = true})));
        EXPECT_TRUE(favorites_entry(item_menu_items(en, {.count = 1, .is_folder = true, .is_favorite = is_favorite})));
    }
}

TEST(FolderMenus, EmptyAreaOfAFolder) {
    const auto items = folder_menu_items(en, {.can_paste = false, .no_folder = false, .is_favorite = true});
    EXPECT_EQ(describe(items),
              (Entries{"[New Item]", "New Folder", "[Documents]", "New Word Document", "New Excel Workbook",
                       "New PowerPoint Presentation", "New Text Document", "New Markdown Document", "New CSV Document",
                       "---", "New from Template…", "---", "Paste Items (off)", "Remove from Favorites", "File Shelf",
                       "Reload", "---", "Connect to Server…"}));
    for (std::uint8_t kind = 0; kind < 6; ++kind) {
        EXPECT_EQ(items[3 + kind].command, ContextCommand::new_document(kind));
    }
    EXPECT_EQ(items[12].command, ContextCommand::PasteItems);
    EXPECT_TRUE(folder_menu_items(en, {.can_paste = true})[12].enabled);

    // The New menu on its own follows its argument for every choosable entry.
    EXPECT_EQ(describe(new_item_menu_items(en, false))[0], "New Folder (off)");
    EXPECT_EQ(describe(new_item_menu_items(en, false)).back(), "New from Template… (off)");
}

TEST(FolderMenus, PlaceThatIsNotAFolder) {
    const FolderMenuContext tag_view{.can_paste = true, .no_folder = true, .is_favorite = true};
    EXPECT_EQ(describe(folder_menu_items(en, tag_view)), (Entries{"Reload", "---", "Connect to Server…"}));
    EXPECT_EQ(describe(folder_menu_with_workspaces(en, tag_view, {})),
              (Entries{"Reload", "---", "Connect to Server…", "---", "Save Current Workspace…"}));
}

TEST(FolderMenus, SavedWorkspacesOpenAndDeleteInListOrder) {
    const std::vector<std::pair<std::uint64_t, std::string>> saved{{7, "Photos"}, {3, "Work {name}"}};
    const auto items = folder_menu_with_workspaces(en, {.no_folder = true}, saved);
    EXPECT_EQ(describe(items),
              (Entries{"Reload", "---", "Connect to Server…", "---", "Save Current Workspace…", "[Saved Workspaces]",
                       "Photos", "Work {name}", "[Delete Workspace]", "Delete Photos !", "Delete Work {name} !"}));
    EXPECT_EQ(items[6].command, ContextCommand::open_saved_workspace(7));
    EXPECT_EQ(items[7].command, ContextCommand::open_saved_workspace(3));
    EXPECT_EQ(items[9].command, ContextCommand::delete_saved_workspace(7));
    EXPECT_EQ(items[10].command, ContextCommand::delete_saved_workspace(3));
    EXPECT_EQ(items[10].command.workspace_id, 3u);

    const auto korean = folder_menu_with_workspaces(UiLanguage::Korean, {.no_folder = true}, saved);
    EXPECT_EQ(korean[9].label.text, "Photos 삭제");
}

const Entries one_plain_file{"Open",
                             "Add to Shelf",
                             "---",
                             "Move to Trash",
                             "---",
                             "Add Tags…",
                             "Find Similar Files",
                             "Suggest Tags",
                             "Get Info",
                             "Rename",
                             "Compress This File",
                             "Duplicate",
                             "Make Alias",
                             "Quick Look",
                             "Copy Files",
                             "---",
                             "Share…",
                             "---",
                             "[Quick Actions]",
                             "Copy Path"};

// `entries` with " (off)" added to each of `labels`.
Entries disabled(Entries entries, const Entries& labels) {
    for (std::string& entry : entries) {
        if (std::ranges::find(labels, entry) != labels.end()) entry += " (off)";
    }
    return entries;
}

Entries with_cut(Entries entries) {
    entries.insert(std::ranges::find(entries, "Copy Files"), "Cut Files");
    return entries;
}

TEST(ItemMenu, OnePlainFile) {
    const auto items = item_menu_items(en, {.count = 1});
    EXPECT_EQ(describe(items), one_plain_file);
    EXPECT_EQ(codes(items), (std::vector<ContextCommand::Code>{
                                ContextCommand::Open, ContextCommand::AddToShelf, ContextCommand::MoveToTrash,
                                ContextCommand::AddTags, ContextCommand::FindSimilarFiles, ContextCommand::SuggestTags,
                                ContextCommand::GetInfo, ContextCommand::Rename, ContextCommand::Compress,
                                ContextCommand::Duplicate, ContextCommand::MakeAlias, ContextCommand::QuickLook,
                                ContextCommand::CopyFiles, ContextCommand::Share, ContextCommand::CopyPath}));

    const Entries cut = describe(item_menu_items(en, {.count = 1, .offer_cut = true}));
    EXPECT_EQ(cut, with_cut(one_plain_file));
    EXPECT_EQ(cut[13], "Quick Look");
    EXPECT_EQ(cut[14], "Cut Files");
}

// Where the semantic engine cannot run, a file's menu offers neither entry
// that needs it; the rest stays as it is.
TEST(ItemMenu, NoSemanticEntriesWhereTheEngineCannotRun) {
    Entries expected = one_plain_file;
    std::erase(expected, "Find Similar Files");
    std::erase(expected, "Suggest Tags");
    EXPECT_EQ(describe(item_menu_items(en, {.count = 1, .semantic_search = false})), expected);
    EXPECT_EQ(describe(item_menu_items(en, {.count = 1, .semantic_search = true})), one_plain_file);
}

TEST(ItemMenu, OneFolder) {
    EXPECT_EQ(describe(item_menu_items(en, {.count = 1, .is_folder = true, .can_paste = true})),
              (Entries{"Open",
                       "Add to Shelf",
                       "Open in New Tab",
                       "Paste Items",
                       "Add to Favorites",
                       "---",
                       "Move to Trash",
                       "---",
                       "Add Tags…",
                       "Get Info",
                       "Rename",
                       "Compress This Folder",
                       "Duplicate",
                       "Make Alias",
                       "Quick Look",
                       "Copy Files",
                       "---",
                       "Share…",
                       "---",
                       "[Quick Actions]",
                       "Copy Path",
                       "Customize Folder…",
                       "Open in Terminal"}));
    const auto items = item_menu_items(en, {.count = 1, .is_folder = true, .is_favorite = true});
    EXPECT_EQ(items[3].command, ContextCommand::PasteIntoFolder);
    EXPECT_FALSE(items[3].enabled);
    EXPECT_EQ(items[4].command, ContextCommand::RemoveFromFavorites);
}

TEST(ItemMenu, SelectionWithARootDisablesChanges) {
    EXPECT_EQ(describe(item_menu_items(en, {.count = 2, .has_root = true, .offer_cut = true})),
              (Entries{"Open", "Add to Shelf (off)", "---", "Move to Trash (off)", "---", "Add Tags… (off)", "Get Info",
                       "Rename (off)", "Compress Selection (off)", "Duplicate (off)", "Make Alias (off)", "Quick Look",
                       "Cut Files (off)", "Copy Files", "---", "Share… (off)", "---", "[Quick Actions]", "Copy Path"}));
}

TEST(ItemMenu, ViewThatIsNotAFolder) {
    Entries expected = disabled(with_cut(one_plain_file), {"Move to Trash", "Rename", "Compress This File", "Duplicate",
                                                           "Make Alias", "Cut Files"});
    expected.push_back("Show in Folder");
    EXPECT_EQ(describe(item_menu_items(en, {.count = 1, .offer_cut = true, .no_folder = true})), expected);

    const auto folder =
        describe(item_menu_items(en, {.count = 1, .is_folder = true, .can_paste = true, .no_folder = true}));
    EXPECT_EQ(folder[3], "Paste Items (off)");
    EXPECT_EQ(Entries(folder.end() - 3, folder.end()),
              (Entries{"Customize Folder… (off)", "Open in Terminal (off)", "Show in Folder"}));
}

// The Trash's items are put back or deleted for good; none is sent to the Trash again.
TEST(ItemMenu, TheTrashOffersRestoreAndDeletePermanently) {
    Entries expected = disabled(with_cut(one_plain_file), {"Rename", "Compress This File", "Duplicate", "Make Alias",
                                                           "Cut Files"});
    const auto at = std::ranges::find(expected, "Move to Trash");
    *at = "Restore";
    expected.insert(at + 1, "Delete Permanently !");
    expected.push_back("Show in Folder");
    const auto items = item_menu_items(en, {.count = 1, .offer_cut = true, .no_folder = true, .in_trash = true});
    EXPECT_EQ(describe(items), expected);
    EXPECT_EQ(items[3].command, ContextCommand::RestoreFromTrash);
    EXPECT_EQ(items[4].command, ContextCommand::DeleteFromTrash);
}

TEST(ItemMenu, ArchiveEntries) {
    const auto idle = describe(item_menu_items(en, {.count = 1, .is_archive = true}));
    EXPECT_EQ(idle[1], "Browse Archive Contents");
    EXPECT_EQ(Entries(idle.begin() + 11, idle.begin() + 14),
              (Entries{"Compress This File", "Extract Here", "Extract to Another Folder…"}));

    const auto busy = describe(item_menu_items(en, {.count = 1, .is_archive = true, .archive_busy = true}));
    EXPECT_EQ(Entries(busy.begin() + 11, busy.begin() + 14),
              (Entries{"Compress This File (off)", "Extract Here (off)", "Extract to Another Folder… (off)"}));

    // Outside a folder only extracting elsewhere is still possible.
    const auto elsewhere = describe(item_menu_items(en, {.count = 1, .is_archive = true, .no_folder = true}));
    EXPECT_EQ(Entries(elsewhere.begin() + 12, elsewhere.begin() + 14),
              (Entries{"Extract Here (off)", "Extract to Another Folder…"}));
}

TEST(MenuLanguages, OnlyLabelsChange) {
    const ItemMenuContext item{.count = 1, .is_folder = true, .offer_cut = true, .is_archive = true};
    const FolderMenuContext folder{.can_paste = true};
    const std::vector<std::pair<std::uint64_t, std::string>> saved{{1, "A"}};
    const auto all_menus = [&](UiLanguage language) {
        std::vector<std::vector<ContextMenuItem>> menus{item_menu_items(language, item),
                                                        folder_menu_with_workspaces(language, folder, saved),
                                                        layout_menu_items(language, PaneLayout::rows3),
                                                        column_menu_items(language, {}),
                                                        tab_menu_items(language, 2, 0),
                                                        sidebar_folder_menu_items(language, {.is_favorite = true}),
                                                        permission_menu_items(language, 0, 2)};
        return menus;
    };
    const auto english = all_menus(en);
    for (UiLanguage language : {UiLanguage::Korean, UiLanguage::Japanese, UiLanguage::German}) {
        const auto other = all_menus(language);
        for (std::size_t m = 0; m < english.size(); ++m) {
            ASSERT_EQ(other[m].size(), english[m].size()) << m;
            for (std::size_t i = 0; i < english[m].size(); ++i) {
                ContextMenuItem relabelled = other[m][i];
                relabelled.label.text = english[m][i].label.text;
                EXPECT_EQ(relabelled, english[m][i]) << "menu " << m << " entry " << i;
                // German spells a few column names as English does.
                if (language != UiLanguage::German && english[m][i].label.kind == MenuLabel::Item &&
                    english[m][i].label.text != "A") {
                    EXPECT_NE(other[m][i].label.text, english[m][i].label.text) << "menu " << m << " entry " << i;
                }
            }
        }
    }
    EXPECT_EQ(describe(item_menu_items(UiLanguage::Korean, {.count = 1}))[3], "휴지통으로 이동");
    EXPECT_EQ(describe(tab_menu_items(UiLanguage::Korean, 1, 0))[2], "오른쪽 탭 닫기 (off)");
}

} // namespace
} // namespace vorna::core
