#include "platform/core_os/safe_delete.h"
#include "core/text/text_ids.h"

#include <fcntl.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using base::UniqueFd;

class SafeDeleteTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { dir = base::UniqueFd(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }
    static bool accept(std::uint64_t, const struct stat&) { return true; }
    base::UniqueFd dir;
};

TEST_F(SafeDeleteTest, DeletesATreeAndReportsAMissingEntryAsGone) {
    temp.write_file("tree/a/b/c.txt", "x");
    temp.write_file("tree/d.txt", "y");
    fs::create_symlink("a", temp / "tree/link");
    EXPECT_EQ(*safe_delete_at(dir.get(), "tree", 0, accept), DeleteOutcome::Deleted);
    EXPECT_FALSE(fs::exists(temp / "tree"));
    EXPECT_EQ(*safe_delete_at(dir.get(), "tree", 0, accept), DeleteOutcome::Gone);
}

TEST_F(SafeDeleteTest, NamesWithAPathAreRefusedAndNothingIsDeleted) {
    temp.write_file("inner/victim", "keep");
    const base::UniqueFd inner(::open((temp / "inner").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string absolute = (temp / "inner" / "victim").string();
    for (const char* name : {"../inner", "..", ".", "", absolute.c_str(), "a/b"}) {
        auto outcome = safe_delete_at(inner.get(), name, 0, accept);
        ASSERT_FALSE(outcome) << name;
        EXPECT_EQ(outcome.error().text_row, core::text::file_name_has_path) << name;
    }
    EXPECT_TRUE(fs::exists(temp / "inner" / "victim"));
    // Children of a deleted folder may hold any bytes a name can.
    temp.write_file("odd/a:b\\c", "x");
    EXPECT_EQ(*safe_delete_at(dir.get(), "odd", 0, accept), DeleteOutcome::Deleted);
}

TEST_F(SafeDeleteTest, ALinkToAFolderIsRemovedWithoutTouchingItsTarget) {
    temp.write_file("target/keep.txt", "keep");
    fs::create_directory_symlink(temp / "target", temp / "link");
    EXPECT_EQ(*safe_delete_at(dir.get(), "link", 0, accept), DeleteOutcome::Deleted);
    EXPECT_TRUE(fs::exists(temp / "target/keep.txt"));
}

TEST_F(SafeDeleteTest, ARefusedTopEntryIsLeftAlone) {
    temp.write_file("tree/a.txt", "x");
    // The caller's context reaches its check unchanged.
    const EntryCheck refuse_seven = [](std::uint64_t context, const struct stat&) { return context != 7; };
    EXPECT_EQ(*safe_delete_at(dir.get(), "tree", 7, refuse_seven), DeleteOutcome::Changed);
    EXPECT_TRUE(fs::exists(temp / "tree/a.txt"));
}

TEST_F(SafeDeleteTest, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
    temp.write_file("tree/a.txt", "x");
    temp.write_file("elsewhere/precious.txt", "p");
    // The check is the last moment before the walk opens the folder.
    auto swap = [&](std::uint64_t, const struct stat&) {
        fs::rename(temp / "tree", temp / "moved");
        fs::create_directory_symlink(temp / "elsewhere", temp / "tree");
        return true;
    };
    EXPECT_EQ(*safe_delete_at(dir.get(), "tree", 0, swap), DeleteOutcome::Changed);
    EXPECT_TRUE(fs::exists(temp / "elsewhere/precious.txt"));
    EXPECT_TRUE(fs::is_symlink(temp / "tree"));
}

TEST_F(SafeDeleteTest, AFolderSwappedForAnotherFolderIsNotRemoved) {
    temp.write_file("tree/a.txt", "x");
    auto swap = [&](std::uint64_t, const struct stat&) {
        fs::rename(temp / "tree", temp / "moved");
        temp.write_file("tree/new.txt", "n");
        return true;
    };
    EXPECT_EQ(*safe_delete_at(dir.get(), "tree", 0, swap), DeleteOutcome::Changed);
    EXPECT_TRUE(fs::exists(temp / "tree/new.txt"));
    EXPECT_TRUE(fs::exists(temp / "moved/a.txt"));
}

TEST_F(SafeDeleteTest, ACheckedTopEntryStillNamesTheRightItem) {
    temp.write_file("tree/a.txt", "x");
    struct stat st{};
    ::lstat((temp / "tree").c_str(), &st);
    auto same = [&](std::uint64_t, const struct stat& now) { return now.st_ino == st.st_ino && now.st_dev == st.st_dev; };
    fs::rename(temp / "tree", temp / "moved");
    temp.write_file("tree/other.txt", "o");
    EXPECT_EQ(*safe_delete_at(dir.get(), "tree", 0, same), DeleteOutcome::Changed);
    EXPECT_TRUE(fs::exists(temp / "tree/other.txt"));
    fs::remove_all(temp / "tree");
    fs::rename(temp / "moved", temp / "tree");
    EXPECT_EQ(*safe_delete_at(dir.get(), "tree", 0, same), DeleteOutcome::Deleted);
}

TEST_F(SafeDeleteTest, AnUnremovableChildStopsTheWalkWithItsError) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    temp.write_file("tree/locked/inner.txt", "x");
    fs::permissions(temp / "tree/locked", fs::perms::owner_read | fs::perms::owner_exec);
    auto outcome = safe_delete_at(dir.get(), "tree", 0, accept);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, core::ErrorKind::PermissionDenied);
    EXPECT_TRUE(fs::exists(temp / "tree/locked/inner.txt"));
    fs::permissions(temp / "tree/locked", fs::perms::owner_all);
}

TEST_F(SafeDeleteTest, RemoveCreatedEntryChecksIdentityAndType) {
    temp.write_file("made", "x");
    struct stat st{};
    ::lstat((temp / "made").c_str(), &st);
    const core::FileIdentity made{st.st_dev, st.st_ino};
    fs::rename(temp / "made", temp / "kept-aside"); // keeps its inode from being reused
    temp.write_file("made", "someone else's");
    auto refused = remove_created_entry(dir.get(), "made", made, S_IFREG);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text_row, core::text::delete_not_created_here);
    EXPECT_TRUE(fs::exists(temp / "made"));

    temp.make_folder("folder");
    ::lstat((temp / "folder").c_str(), &st);
    EXPECT_FALSE(remove_created_entry(dir.get(), "folder", {st.st_dev, st.st_ino}, S_IFREG));
    EXPECT_TRUE(remove_created_entry(dir.get(), "folder", {st.st_dev, st.st_ino}, S_IFDIR));
    EXPECT_FALSE(fs::exists(temp / "folder"));
}

TEST_F(SafeDeleteTest, OpenSubfolderRefusesLinks) {
    temp.make_folder("models");
    fs::create_directory_symlink(temp / "models", temp / "link");
    auto parent = [&] { return base::UniqueFd(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); };
    auto opened = open_subfolder_nofollow("models", parent());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, "models");
    EXPECT_TRUE(opened->fd.valid() && opened->parent.valid());
    EXPECT_FALSE(open_subfolder_nofollow("link", parent()));
}

TEST(CheckNameHasNoPath, AcceptsPlainNamesOnly) {
    for (const char* good : {"model.bin", "a b", "v1.2.3", "..hidden"}) EXPECT_TRUE(check_name_has_no_path(good)) << good;
    const std::string_view bads[] = {"", ".", "..", "a/b", "c:d", "a\\b", std::string_view("a\0b", 3)};
    for (std::string_view bad : bads)
        EXPECT_EQ(check_name_has_no_path(bad).error().text_row, core::text::file_name_has_path) << bad;
    EXPECT_EQ(*name_to_c_text("run-1-2"), "run-1-2");
    EXPECT_EQ(name_to_c_text(std::string_view("a\0b", 3)).error().message, "올바르지 않은 이름: " + std::string("a\0b", 3));
}

} // namespace
} // namespace vorna::platform
