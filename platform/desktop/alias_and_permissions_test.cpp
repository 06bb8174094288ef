#include "platform/desktop/alias_and_permissions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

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
        {0755, 0, 2, true, 0055}, {0647, 2, 1, false, 0645}, {0600, 1, 0, false, 0660},
        {0700, 2, 1, true, 0705}, {0711, 0, 1, false, 0511}, {04755, 0, 0, false, 0755},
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

} // namespace
} // namespace vorna::platform
