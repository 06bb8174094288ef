// Copies onto and off shares that keep no modes or attributes (WebDAV and
// SMB shares through the desktop's FUSE bridge), and the dates a copy keeps
// on a local disk.
#include "core/fs/kept_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/fs/local_file_system.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"
#include "testing/loopback_shares.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using vorna::testing::read_file;

struct stat stat_of(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Dates far from now, the access time older than the modification time as
// the kernel's relatime would move it on a read.
void date(const fs::path& path, time_t accessed, time_t modified) {
    const struct timespec times[2] = {{accessed, 250'000'000}, {modified, 125'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void expect_dates(const fs::path& path, time_t accessed, time_t modified) {
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_atim.tv_sec, accessed) << path;
    EXPECT_EQ(st.st_atim.tv_nsec, 250'000'000) << path;
    EXPECT_EQ(st.st_mtim.tv_sec, modified) << path;
    EXPECT_EQ(st.st_mtim.tv_nsec, 125'000'000) << path;
}

class KeptAttributesTest : public vorna::testing::TempFolderTest {
protected:
    std::string at(std::string_view relative) const { return (temp / relative).string(); }
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};
};

// A copied tree keeps the dates of its files and folders (folders dated after
// their contents arrived), and the check of the copy does not count dates.
TEST_F(KeptAttributesTest, ACopiedTreeKeepsItsModificationAndAccessTimes) {
    temp.write_file("src/sub/b.txt", "bravo");
    temp.write_file("src/a.txt", "alpha");
    date(temp / "src/sub/b.txt", 1'600'000'000, 1'500'000'000);
    date(temp / "src/a.txt", 1'600'000'100, 1'500'000'100);
    date(temp / "src/sub", 1'600'000'200, 1'500'000'200);
    date(temp / "src", 1'600'000'300, 1'500'000'300);
    ASSERT_TRUE(disk.copy_tree(at("src"), at("dst"), CopyFlush::by_caller));
    expect_dates(temp / "dst/sub/b.txt", 1'600'000'000, 1'500'000'000);
    expect_dates(temp / "dst/a.txt", 1'600'000'100, 1'500'000'100);
    expect_dates(temp / "dst/sub", 1'600'000'200, 1'500'000'200);
    expect_dates(temp / "dst", 1'600'000'300, 1'500'000'300);
    EXPECT_TRUE(*disk.same_tree(at("src"), at("dst")));
    date(temp / "dst/a.txt", 1'700'000'000, 1'700'000'000);
    EXPECT_TRUE(*disk.same_tree(at("src"), at("dst")));

    // The descriptor copy (used by Compare and Sync) keeps them too, once closed.
    temp.write_file("single", "one");
    date(temp / "single", 1'600'000'400, 1'500'000'400);
    base::UniqueFd in(::open(at("single").c_str(), O_RDONLY | O_CLOEXEC));
    base::UniqueFd out(::open(at("single-copy").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    auto before = os.copy_data(in.get(), out.get());
    ASSERT_TRUE(before);
    base::UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(close_keeping_times(std::move(out), folder.get(), "single-copy", *before));
    expect_dates(temp / "single-copy", 1'600'000'400, 1'500'000'400);
}

// On a disk that keeps modes and attributes, a copy that lost either is still
// found different.
TEST_F(KeptAttributesTest, TheCheckStillFindsAModeOrAttributeTheTargetCouldHaveKept) {
    temp.write_file("src/a.txt", "alpha");
    ASSERT_TRUE(disk.copy_tree(at("src"), at("dst"), CopyFlush::later_by_kernel));
    ::chmod(at("dst").c_str(), 0700);
    EXPECT_FALSE(*disk.same_tree(at("src"), at("dst")));
    ::chmod(at("dst").c_str(), stat_of(temp / "src").st_mode & 07777);
    EXPECT_TRUE(*disk.same_tree(at("src"), at("dst")));
    if (::setxattr(at("src/a.txt").c_str(), "user.tag", "red", 3, 0) == 0)
        EXPECT_FALSE(*disk.same_tree(at("src"), at("dst")));
}

class ShareCopyTest : public KeptAttributesTest {
protected:
    vorna::testing::LoopbackShares shares{temp / "shares"};
};

// The shares refuse fchmod and fsetxattr (EOPNOTSUPP), the WebDAV share
// futimens too, and they show every item as 0700: the bytes are copied all
// the same, the check passes, and the servers hold the files.
TEST_F(ShareCopyTest, ACopyOntoAShareThatKeepsNoModeOrAttributesTakesTheBytes) {
    ASSERT_EQ(shares.failure(), "");
    temp.write_file("src/sub/b.txt", "bravo");
    temp.write_file("src/a.txt", "alpha");
    ::chmod(at("src/a.txt").c_str(), 0640);
    ::chmod(at("src/sub").c_str(), 0750);
    (void)::setxattr(at("src/a.txt").c_str(), "user.tag", "red", 3, 0);
    for (const vorna::testing::LoopbackShare& share : {shares.dav(), shares.smb()}) {
        SCOPED_TRACE(share.address);
        const std::string onto = (share.mounted / "upload").string();
        ASSERT_TRUE(disk.copy_tree(at("src"), onto, CopyFlush::by_caller));
        EXPECT_TRUE(*disk.same_tree(at("src"), onto));
        EXPECT_EQ(read_file(share.served / "upload/a.txt"), "alpha");
        EXPECT_EQ(read_file(share.served / "upload/sub/b.txt"), "bravo");

        // A single file, and the descriptor copy with its own check.
        const std::string single = (share.mounted / "single.txt").string();
        ASSERT_TRUE(disk.copy_tree(at("src/a.txt"), single, CopyFlush::by_caller));
        EXPECT_TRUE(*disk.same_tree(at("src/a.txt"), single));
        base::UniqueFd in(::open(at("src/a.txt").c_str(), O_RDONLY | O_CLOEXEC));
        base::UniqueFd out(::open((share.mounted / "synced.txt").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(os.copy_data(in.get(), out.get()));
        EXPECT_TRUE(*os.same_mode_and_xattrs(in.get(), out.get()));
        out.reset(); // the bridge sends the file once it is closed
        EXPECT_TRUE(vorna::testing::eventually([&] { return read_file(share.served / "synced.txt") == "alpha"; }));
    }
}

// The SMB bridge sends a file's bytes when it is closed and the server dates
// the file when the bridge lets go of it, which may come after its times were
// set: the copy's files, a thousand of them in a tree, still carry their
// sources' modification times on the server. (The WebDAV share cannot keep a time at
// all; its copy is checked above.)
TEST_F(ShareCopyTest, AFileCopiedOntoSmbKeepsItsModificationTimeOnTheServer) {
    ASSERT_EQ(shares.failure(), "");
    temp.write_file("src/sub/b.txt", "bravo");
    temp.write_file("src/a.txt", "alpha");
    date(temp / "src/sub/b.txt", 1'600'000'000, 1'580'000'000);
    date(temp / "src/a.txt", 1'600'000'100, 1'580'000'100);
    const auto many = [](int i) { return "src/many/" + std::to_string(i % 10) + "/" + std::to_string(i) + ".txt"; };
    for (int i = 0; i < 1000; ++i) {
        temp.write_file(many(i), many(i));
        date(temp / many(i), 1'600'000'000, 1'570'000'000 + i);
    }
    const vorna::testing::LoopbackShare share = shares.smb();
    ASSERT_TRUE(disk.copy_tree(at("src"), (share.mounted / "tree").string(), CopyFlush::by_caller));
    ASSERT_TRUE(disk.copy_tree(at("src/a.txt"), (share.mounted / "single.txt").string(), CopyFlush::later_by_kernel));
    EXPECT_EQ(stat_of(share.served / "tree/sub/b.txt").st_mtim.tv_sec, 1'580'000'000);
    EXPECT_EQ(stat_of(share.served / "tree/a.txt").st_mtim.tv_sec, 1'580'000'100);
    EXPECT_EQ(stat_of(share.served / "single.txt").st_mtim.tv_sec, 1'580'000'100);
    EXPECT_EQ(read_file(share.served / "tree/sub/b.txt"), "bravo");
    std::vector<std::string> redated;
    for (int i = 0; i < 1000; ++i) {
        const fs::path copy = share.served / "tree" / many(i).substr(4);
        if (stat_of(copy).st_mtim.tv_sec != 1'570'000'000 + i) redated.push_back(copy.string());
    }
    EXPECT_EQ(redated.size(), 0u) << "the first: " << (redated.empty() ? "" : redated[0]);
}

// Whether some process (the file server) has the file open.
bool held_open(const fs::path& file) {
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        std::error_code unreadable;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            if (fs::read_symlink(fd.path(), gone) == file) return true;
        }
    }
    return false;
}

// The kernel tells the bridge that a file was closed only after close() has
// returned, and the SMB server dates a written file when the bridge then
// closes it there. A second descriptor of the written file keeps that release
// back until after its times were set, as a busy bridge does. The file is
// named in its folder, and by a path.
TEST_F(ShareCopyTest, TimesSetBeforeTheBridgeLetsGoOfAWrittenFileStayOnSmb) {
    ASSERT_EQ(shares.failure(), "");
    temp.write_file("source.txt", "alpha");
    date(temp / "source.txt", 1'600'000'000, 1'580'000'000);
    const vorna::testing::LoopbackShare share = shares.smb();
    const base::UniqueFd folder(::open(share.mounted.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string by_path = (share.mounted / "by-path.txt").string();
    const struct {
        int dir;
        const char* name;
        const char* served;
    } cases[] = {{folder.get(), "in-folder.txt", "in-folder.txt"}, {AT_FDCWD, by_path.c_str(), "by-path.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.served);
        base::UniqueFd out(::openat(c.dir, c.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(out.valid());
        ASSERT_EQ(::write(out.get(), "alpha", 5), 5);
        base::UniqueFd release_held_back(::dup(out.get()));
        ASSERT_TRUE(close_keeping_times(std::move(out), c.dir, c.name, stat_of(temp / "source.txt")));
        release_held_back.reset();
        const fs::path served = share.served / c.served;
        ASSERT_TRUE(vorna::testing::eventually([&] { return !held_open(served); }));
        EXPECT_EQ(stat_of(served).st_mtim.tv_sec, 1'580'000'000);
        EXPECT_EQ(read_file(served), "alpha");
    }
}

// Items of the shares report 0700, which is no mode of theirs: the copy gets
// the user's default mode, and the check takes that as the source's.
TEST_F(ShareCopyTest, ACopyOffAShareGetsTheDefaultModeNotAPrivateOne) {
    ASSERT_EQ(shares.failure(), "");
    for (const vorna::testing::LoopbackShare& share : {shares.dav(), shares.smb()}) {
        SCOPED_TRACE(share.address);
        fs::create_directories(share.served / "docs");
        std::ofstream(share.served / "docs/note.txt") << "note";
        const std::string from = (share.mounted / "docs").string();
        ASSERT_EQ(stat_of(share.mounted / "docs/note.txt").st_mode & 07777, 0700u);
        const std::string copy = at(share.mounted.filename().string().substr(0, 3));
        const mode_t previous = ::umask(022);
        auto copied = disk.copy_tree(from, copy, CopyFlush::later_by_kernel);
        ::umask(previous);
        ASSERT_TRUE(copied);
        EXPECT_EQ(stat_of(copy + "/note.txt").st_mode & 07777, 0644u);
        EXPECT_EQ(stat_of(copy).st_mode & 07777, 0755u);
        EXPECT_EQ(read_file(copy + "/note.txt"), "note");
        EXPECT_TRUE(*disk.same_tree(from, copy));
    }
}

} // namespace
} // namespace vorna::core
