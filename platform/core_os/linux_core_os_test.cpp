#include "platform/core_os/linux_core_os.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using core::ErrorKind;

class LinuxCoreOsTest : public vorna::testing::TempFolderTest {
protected:
    base::UniqueFd open_temp() const { return std::move(*os.open_path(temp.path())); }
    LinuxCoreOs os;
};

TEST_F(LinuxCoreOsTest, NulInNamesFailsWithTheOperationsOwnText) {
    auto dir = open_temp();
    const std::string bad("a\0b", 3);
    EXPECT_EQ(os.open_dir_at(dir.get(), bad).error().text_row, core::text::unusable_name);
    EXPECT_EQ(os.stat_at(dir.get(), bad).error().text_row, core::text::unusable_name);
    EXPECT_EQ(os.open_path(bad).error().text_row, core::text::path_has_nul);
    EXPECT_EQ(os.open_path_checked(bad).error().text_row, core::text::path_has_nul);
    temp.write_file("ok", "x");
    auto all = os.stat_children(dir.get(), {"ok", bad});
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().kind, ErrorKind::InvalidInput);
}

TEST_F(LinuxCoreOsTest, NoFollowOpensRefuseAFinalLinkAndFollowingOnesFollowIt) {
    temp.make_folder("real");
    temp.write_file("file", "x");
    fs::create_directory_symlink(temp / "real", temp / "link");
    fs::create_symlink(temp / "file", temp / "file-link");
    auto dir = open_temp();
    // The kernel answers ENOTDIR for a folder open that meets a link.
    EXPECT_FALSE(os.open_dir_at(dir.get(), "link"));
    EXPECT_EQ(os.open_file_at(dir.get(), "file-link").error().code, ELOOP);
    EXPECT_FALSE(os.open_path(temp / "link"));
    for (auto kind : {OpenKind::Folder, OpenKind::FolderPathOnly, OpenKind::ReadFile})
        EXPECT_FALSE(os.open_at(dir.get(), "link", kind)) << static_cast<int>(kind);
    EXPECT_EQ(os.open_at(dir.get(), "file-link", OpenKind::CreateFile).error().kind, ErrorKind::AlreadyExists);
    EXPECT_TRUE(os.open_dir_path(temp / "link"));
    EXPECT_TRUE(os.open_path_checked(temp / "link"));
}

TEST_F(LinuxCoreOsTest, OpenFileAtDoesNotBlockOnAFifo) {
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
    auto dir = open_temp();
    auto fd = os.open_file_at(dir.get(), "pipe");
    ASSERT_TRUE(fd);
    EXPECT_EQ(*os.kind_of_fd(fd->get()), FsItemKind::Other);
}

TEST_F(LinuxCoreOsTest, ListingAndStattingChildren) {
    temp.write_file("file", "12345");
    temp.make_folder("sub");
    fs::create_symlink("nowhere", temp / "dangling");
    const std::string odd = "bad\xFFname";
    temp.write_file(odd, "");
    auto dir = open_temp();
    auto names = os.list_fd(dir.get());
    ASSERT_TRUE(names);
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"bad\xFFname", "dangling", "file", "sub"}));
    // Listing twice through the same descriptor gives everything again.
    EXPECT_EQ(os.list_fd(dir.get())->size(), 4u);

    auto children = os.stat_children(dir.get(), {"file", "gone", "sub", "dangling", odd});
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 4u); // the vanished name is skipped
    EXPECT_TRUE((*children)[0].is_file);
    EXPECT_EQ((*children)[0].size, 5u);
    EXPECT_TRUE((*children)[0].modified_present);
    EXPECT_EQ((*children)[1].kind, FsItemKind::Folder);
    EXPECT_EQ((*children)[2].kind, FsItemKind::Link);
    EXPECT_FALSE((*children)[2].is_file);
    EXPECT_EQ((*children)[3].name, "bad\xEF\xBF\xBDname");
}

TEST_F(LinuxCoreOsTest, EmptyFolderListsNothing) {
    auto dir = open_temp();
    EXPECT_TRUE(os.list_fd(dir.get())->empty());
}

TEST_F(LinuxCoreOsTest, StatAtReportsTimesFrom1970Only) {
    const auto file = temp.write_file("old", "");
    const struct timespec times[2] = {{-100, 0}, {-100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    auto dir = open_temp();
    auto m = os.stat_at(dir.get(), "old");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->modified, std::nullopt);
    EXPECT_EQ(m->kind, FsItemKind::File);
    struct stat st{};
    ::lstat(file.c_str(), &st);
    EXPECT_EQ(m->identity(), (FileIdentity{st.st_dev, st.st_ino}));
}

TEST_F(LinuxCoreOsTest, IdentityAtAndOpenChildChecked) {
    temp.make_folder("sub");
    temp.write_file("file", "");
    fs::create_directory_symlink("sub", temp / "link");
    auto dir = open_temp();
    EXPECT_TRUE(os.identity_at(dir.get(), "sub")->has_value());
    EXPECT_EQ(*os.identity_at(dir.get(), "link"), std::nullopt);
    EXPECT_EQ(os.identity_at(dir.get(), "file").error().kind, ErrorKind::NotADirectory);

    auto child = os.open_child_checked(dir.get(), "sub");
    ASSERT_TRUE(child);
    auto& handle = std::get<FolderHandle>(*child);
    EXPECT_EQ(handle.identity, **os.identity_at(dir.get(), "sub"));
    auto listable = os.dup_dir(std::move(handle));
    ASSERT_TRUE(listable);
    EXPECT_TRUE(os.list_fd(listable->get()));
    EXPECT_EQ(std::get<core::LinkTarget>(*os.open_child_checked(dir.get(), "link")).target, "sub");
    EXPECT_EQ(os.open_child_checked(dir.get(), "file").error().kind, ErrorKind::NotADirectory);
}

bool has_user_xattrs(const fs::path& path) {
    return ::setxattr(path.c_str(), "user.probe", "1", 1, 0) == 0 && ::removexattr(path.c_str(), "user.probe") == 0;
}

TEST_F(LinuxCoreOsTest, CopyDataCarriesBytesAttributesAndModeEvenWhenEmpty) {
    for (const std::string& content : {std::string(), std::string(700'000, 'q')}) {
        const auto source = temp.write_file("source", content);
        const bool xattrs = has_user_xattrs(source);
        if (xattrs) {
            ASSERT_EQ(::setxattr(source.c_str(), "user.tag", "red", 3, 0), 0);
        }
        ::chmod(source.c_str(), 0640);
        base::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        auto dir = open_temp();
        auto out = os.open_at(dir.get(), "target", OpenKind::CreateFile);
        ASSERT_TRUE(out);
        ASSERT_TRUE(os.copy_data(in.get(), out->get()));
        EXPECT_EQ(vorna::testing::read_file(temp / "target"), content);
        struct stat st{};
        ::stat((temp / "target").c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (xattrs) {
            base::UniqueFd again(::open((temp / "target").c_str(), O_RDONLY | O_CLOEXEC));
            EXPECT_TRUE(*os.same_xattrs(in.get(), again.get()));
        }
        fs::remove(temp / "target");
    }
}

TEST_F(LinuxCoreOsTest, SameModeAndXattrsSeesSpecialBits) {
    const auto a = temp.make_folder("a"), b = temp.make_folder("b");
    ::chmod(a.c_str(), 0755);
    ::chmod(b.c_str(), 0755);
    auto fa = os.open_path(a), fb = os.open_path(b);
    EXPECT_TRUE(*os.same_mode_and_xattrs(fa->get(), fb->get()));
    ::chmod(b.c_str(), 01755);
    EXPECT_FALSE(*os.same_mode_and_xattrs(fa->get(), fb->get()));
    if (has_user_xattrs(a)) {
        ::chmod(b.c_str(), 0755);
        ::setxattr(a.c_str(), "user.x", "1", 1, 0);
        EXPECT_FALSE(*os.same_mode_and_xattrs(fa->get(), fb->get()));
    }
}

TEST_F(LinuxCoreOsTest, SetModeVerifiedRefusesAReplacedFolder) {
    const auto sub = temp.make_folder("sub");
    auto dir = open_temp();
    const auto before = **os.identity_at(dir.get(), "sub");
    ASSERT_TRUE(os.set_mode_verified(dir.get(), "sub", 0700, before));
    EXPECT_EQ(fs::status(sub).permissions(), fs::perms::owner_all);

    fs::rename(sub, temp / "old");
    fs::create_directory(sub);
    ::chmod(sub.c_str(), 0755);
    auto changed = os.set_mode_verified(dir.get(), "sub", 0700, before);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().text_row, core::text::item_changed_after_check);
    struct stat st{};
    ::stat(sub.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(LinuxCoreOsTest, FsTypeIsFalseOnOrdinaryFileSystems) {
    auto dir = open_temp();
    EXPECT_FALSE(os.fs_type(dir.get()));
    EXPECT_FALSE(os.fs_type(-1));
}

TEST_F(LinuxCoreOsTest, PathOfFdNamesTheFolder) {
    auto dir = open_temp();
    EXPECT_EQ(*os.path_of_fd(dir.get()), fs::canonical(temp.path()).string());
}

} // namespace
} // namespace vorna::platform
