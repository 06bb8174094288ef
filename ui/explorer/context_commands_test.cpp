// The context commands over real folders: aliases, permissions, Copy Path,
// pasting into a folder, and the reducer commands the menus send.
#include "ui/explorer/context_commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

std::string link_target(const std::filesystem::path& link) {
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
}

TEST(MakeAliasLinks, NumbersPastTakenNamesAndDanglingLinksAndSkipsRoots) {
    TempFolder temp;
    const std::string notes = temp.write_file("notes.txt", "n").string();
    temp.write_file("notes.txt alias", "taken");
    ASSERT_EQ(::symlink("/nowhere/at/all", (temp / "notes.txt alias 2").c_str()), 0);
    const std::string sub = temp.make_folder("sub").string();

    const AliasOutcome outcome = make_alias_links(Strings{notes, "/", sub}, core::UiLanguage::English);
    EXPECT_EQ(outcome.created, (Strings{(temp / "notes.txt alias 3").string(), (temp / "sub alias").string()}));
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(link_target(temp / "notes.txt alias 3"), notes) << "the absolute path, never made relative";
    EXPECT_EQ(vorna::testing::read_file(temp / "notes.txt alias"), "taken");
    EXPECT_EQ(link_target(temp / "notes.txt alias 2"), "/nowhere/at/all");

    // A folder that refuses the link: a line for the item, the others still made.
    const std::string locked = temp.make_folder("locked").string();
    const std::string inside = temp.write_file("locked/x", "x").string();
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    if (::geteuid() != 0) {
        const AliasOutcome refused = make_alias_links(Strings{inside, notes}, core::UiLanguage::English);
        ASSERT_EQ(refused.failures.size(), 1U);
        EXPECT_TRUE(refused.failures[0].starts_with("x: ")) << refused.failures[0];
        EXPECT_EQ(refused.created, Strings{(temp / "notes.txt alias 4").string()});
    }
    ::chmod(locked.c_str(), 0755);
}

TEST(PermissionLevels, SetReadAndWriteOfOneClassAndTheFolderSearchBit) {
    const struct {
        std::uint32_t mode;
        std::uint8_t access_class;
        std::uint8_t level;
        bool folder;
        std::uint32_t expected;
    } cases[] = {
        {0755, 0, 2, true, 0055},  {0647, 2, 1, false, 0645}, {0600, 1, 0, false, 0660},
        {0700, 2, 1, true, 0705},  {0711, 0, 1, false, 0511}, {04755, 0, 0, false, 0755},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(permission_bits_with_level(c.mode, c.access_class, c.level, c.folder), c.expected)
            << std::oct << c.mode << " class " << int(c.access_class) << " level " << int(c.level);
    }
}

TEST(ChangePermissionLevel, ChangesTheItemItselfKeepsSpecialBitsAndLeavesLinksAlone) {
    TempFolder temp;
    const std::filesystem::path folder = temp.make_folder("f");
    const std::filesystem::path file = temp.write_file("file", "x");
    ::chmod(folder.c_str(), 0755);
    ::chmod(file.c_str(), 02647);
    const auto mode = [](const std::filesystem::path& p) {
        struct stat info {};
        ::lstat(p.c_str(), &info);
        return info.st_mode & 07777;
    };

    EXPECT_EQ(change_permission_level(folder.string(), 0, 2), PermissionChange::changed);
    EXPECT_EQ(mode(folder), 0055U);
    EXPECT_EQ(change_permission_level(file.string(), 2, 1), PermissionChange::changed);
    EXPECT_EQ(mode(file), 02645U);

    // A link is neither a file nor a folder: nothing changes, at either end.
    ASSERT_EQ(::symlink(file.c_str(), (temp / "link").c_str()), 0);
    EXPECT_EQ(change_permission_level((temp / "link").string(), 0, 2), PermissionChange::skipped);
    EXPECT_EQ(mode(file), 02645U);
    EXPECT_EQ(change_permission_level((temp / "missing").string(), 0, 2), PermissionChange::skipped);
    ::chmod(folder.c_str(), 0755);
}

class ContextCommandsTest : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    kelv::Entity<ExplorerView> view;
    std::filesystem::path place = [this] {
        temp.make_folder("place/sub");
        temp.write_file("place/a.txt", "a");
        temp.write_file("place/b.txt", "b");
        temp.write_file("place/c.txt", "c");
        return temp / "place";
    }();

    void select(const Strings& names) {
        const Strings rows = h.row_names(view);
        bool first = true;
        for (const std::string& name : names) {
            const auto at = std::find(rows.begin(), rows.end(), name);
            ASSERT_NE(at, rows.end()) << name;
            h.dispatch(view, {core::ScreenCommand::SelectRow{.index = static_cast<std::uint64_t>(at - rows.begin()),
                                                              .toggle = !first}});
            first = false;
        }
    }
    void run(core::ContextCommand command, ContextMenuTarget target = ContextMenuTarget::Items) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { v.run_context_command(command, target, cx); });
    }
    std::optional<std::string> clipboard_text() {
        const auto item = h.t.platform().read_from_clipboard();
        return item ? item->text() : std::nullopt;
    }
    std::string p(std::string_view name) const { return (place / name).string(); }
};

TEST_F(ContextCommandsTest, CopyPathPutsOnePathALineOrTheFolderOrTheSidebarPlace) {
    view = h.open(place.string());
    select({"a.txt", "b.txt", "c.txt"});
    run(core::ContextCommand::CopyPath);
    EXPECT_EQ(clipboard_text(), p("a.txt") + "\n" + p("b.txt") + "\n" + p("c.txt"));

    h.dispatch(view, {core::ScreenCommand::KeyPressed{.key = core::NamedKey::escape}});
    ASSERT_TRUE(h.read(view).screen.active_tab_snapshot().empty());
    run(core::ContextCommand::CopyPath);
    EXPECT_EQ(clipboard_text(), place.string());

    run(core::ContextCommand::CopyPath, ContextMenuTarget::sidebar_place("/srv/x"));
    EXPECT_EQ(clipboard_text(), "/srv/x");
}

TEST_F(ContextCommandsTest, MakeAliasCreatesTheLinkAndSelectsItOnceListed) {
    view = h.open(place.string());
    select({"a.txt"});
    run(core::ContextCommand::MakeAlias);
    EXPECT_EQ(link_target(place / "a.txt alias"), p("a.txt"));
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), Strings{p("a.txt alias")});
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ContextCommandsTest, PasteItemsIntoAFolderMovesACutThere) {
    view = h.open(place.string());
    select({"a.txt", "b.txt"});
    run(core::ContextCommand::CutFiles);
    select({"sub"});
    run(core::ContextCommand::PasteIntoFolder);
    h.t.run_until_parked();
    EXPECT_TRUE(std::filesystem::exists(place / "sub/a.txt"));
    EXPECT_TRUE(std::filesystem::exists(place / "sub/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(place / "a.txt"));
    EXPECT_FALSE(h.read(view).pending_operation) << "the redirection lasts one paste";
}

TEST_F(ContextCommandsTest, CommandsWithoutWhatTheyNeedDoNothing) {
    view = h.open(place.string());
    const ExplorerView& v = h.read(view);
    for (core::ContextCommand command : {core::ContextCommand(core::ContextCommand::MakeAlias),
                                         core::ContextCommand(core::ContextCommand::OpenInNewTab),
                                         core::ContextCommand(core::ContextCommand::CloseTab),
                                         core::ContextCommand::set_permission(0, 2),
                                         core::ContextCommand(core::ContextCommand::AddTags)}) {
        run(command);
        EXPECT_FALSE(v.sheet) << int(command.code);
        EXPECT_EQ(v.focused_pane().tabs.size(), 1U);
    }
    EXPECT_EQ(h.row_names(view), (Strings{"sub", "a.txt", "b.txt", "c.txt"}));
}

TEST_F(ContextCommandsTest, HidingReportsEveryItemAsUnsupported) {
    view = h.open(place.string());
    select({"a.txt", "b.txt"});
    run(static_cast<core::ContextCommand::Code>(19));
    ASSERT_TRUE(h.read(view).sheet);
    const auto& message = std::get<sheet::Message>(h.read(view).sheet->value);
    EXPECT_EQ(message.title, "Some items could not be hidden");
    EXPECT_EQ(message.detail, "a.txt: unsupported\nb.txt: unsupported");
}

TEST_F(ContextCommandsTest, TabCommandsActOnTheTabOfTheMenu) {
    view = h.open(place.string());
    for (int i = 0; i < 3; ++i) h.dispatch(view, {core::ScreenCommand::NewTab{}});
    run(core::ContextCommand::CloseTabsToRight, ContextMenuTarget::tab_at(0, 1));
    EXPECT_EQ(h.read(view).focused_pane().tabs.size(), 2U);
    run(core::ContextCommand::CloseTab, ContextMenuTarget::Items);
    EXPECT_EQ(h.read(view).focused_pane().tabs.size(), 2U) << "Close Tab of another target does nothing";
    run(core::ContextCommand::CloseOtherTabs, ContextMenuTarget::tab_at(0, 0));
    EXPECT_EQ(h.read(view).focused_pane().tabs.size(), 1U);
}

} // namespace
} // namespace vorna::ui
