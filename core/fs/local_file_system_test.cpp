// The core's file-system layer over the real Linux CoreOs.
#include "core/fs/local_file_system.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/fs/folder_chain.h"
#include "core/fs/folder_listing.h"
#include "core/fs/rename.h"
#include "core/text/kind_names.h"
#include "testing/fault_core_os.h"
#include "testing/hooked_file_system.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using vorna::testing::RealCoreOs;
using vorna::testing::FaultCoreOs;

class DiskFileSystemTest : public vorna::testing::TempFolderTest {
protected:
    std::string at(std::string_view relative) const { return (temp / relative).string(); }
    RealCoreOs os;
    DiskFileSystem disk{os};
};

TEST_F(DiskFileSystemTest, KindsExistenceSizesAndIdentityLookAtLinksThemselves) {
    temp.write_file("folder/file", "12345");
    fs::create_directory_symlink(temp / "folder", temp / "link");
    fs::create_symlink("missing", temp / "dangling");
    EXPECT_EQ(*disk.item_kind(at("link")), FsItemKind::Link);
    EXPECT_TRUE(disk.exists(at("dangling")));
    EXPECT_FALSE(disk.exists(at("nothing")));
    EXPECT_EQ(*disk.size_of(at("link")), (temp / "folder").string().size());
    EXPECT_FALSE(disk.identity("/nonexistent"));
    struct stat st{};
    ::lstat(at("folder/file").c_str(), &st);
    EXPECT_EQ(*disk.identity(at("folder/file")), std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));

    const auto fingerprint = *disk.fingerprint(at("folder"));
    EXPECT_TRUE(fingerprint.starts_with("Folder:"));
    EXPECT_TRUE(fingerprint.ends_with(":0"));
    EXPECT_TRUE(disk.fingerprint(at("folder/file"))->ends_with(":5"));
    // Fingerprints through a handle and through a path agree.
    auto handle = disk.open_dir(at("folder"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->child_metadata("file")->fingerprint(), *disk.fingerprint(at("folder/file")));
}

TEST_F(DiskFileSystemTest, PathsWithNulFailBeforeAnySystemCall) {
    const std::string bad("a\0b", 3);
    for (auto result : {disk.canonicalize(bad).error(), disk.remove_dir(bad).error(), disk.item_kind(bad).error()})
        EXPECT_EQ(result.text_row, text::path_has_nul);
    // The rename names the NUL in its own words, whichever path holds it.
    EXPECT_EQ(disk.rename(at("x"), bad).error().text_row, text::path_has_nul);
    EXPECT_EQ(disk.rename(bad, at("x")).error().text_row, text::path_has_nul);
}

TEST_F(DiskFileSystemTest, LongPathsWorkAndRemoveDirRefusesNonEmptyFolders) {
    std::string relative;
    while (at(relative).size() < 400) relative += (relative.empty() ? "" : "/") + std::string(50, 'd');
    temp.make_folder(relative);
    EXPECT_EQ(*disk.canonicalize(at(relative)), fs::canonical(at(relative)).string());
    EXPECT_TRUE(disk.remove_dir(at(relative)));
    EXPECT_EQ(disk.remove_dir(at(std::string(50, 'd'))).error().kind, ErrorKind::DirectoryNotEmpty);
}

TEST_F(DiskFileSystemTest, RenameNeverReplacesButAllowsACaseChangeOfItself) {
    temp.write_file("a.txt", "a");
    temp.write_file("b.txt", "b");
    auto refused = disk.rename(at("a.txt"), at("b.txt"));
    EXPECT_EQ(refused.error().text_row, text::target_exists);
    EXPECT_EQ(vorna::testing::read_file(temp / "b.txt"), "b");
    // Onto itself: through a temporary name and back under the same name.
    EXPECT_TRUE(disk.rename(at("a.txt"), at("a.txt")));
    EXPECT_EQ(vorna::testing::read_file(temp / "a.txt"), "a");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
    EXPECT_TRUE(disk.rename(at("a.txt"), at("c.txt")));
    EXPECT_TRUE(fs::exists(temp / "c.txt"));
}

class RenameFallbackTest : public DiskFileSystemTest {
protected:
    FaultCoreOs faulty;
};

TEST_F(RenameFallbackTest, UnsupportedNoReplaceFlagFallsBackToAPlaceholder) {
    for (int e : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        temp.write_file("file", "data");
        temp.write_file("folder/inner", "i");
        faulty.no_replace_errno = e;
        ASSERT_TRUE(rename_path_no_replace(faulty, at("file"), at("file2"))) << e;
        ASSERT_TRUE(rename_path_no_replace(faulty, at("folder"), at("folder2"))) << e;
        EXPECT_EQ(vorna::testing::read_file(temp / "file2"), "data");
        EXPECT_EQ(vorna::testing::read_file(temp / "folder2/inner"), "i");
        EXPECT_FALSE(fs::exists(temp / "file") || fs::exists(temp / "folder"));
        fs::remove(temp / "file2");
        fs::remove_all(temp / "folder2");
    }
}

TEST_F(RenameFallbackTest, ATargetCreatedByAnotherProcessFirstIsNeverReplaced) {
    temp.write_file("file", "mine");
    faulty.no_replace_errno = EINVAL;
    faulty.before_failure = [&] { temp.write_file("target", "theirs"); };
    auto result = rename_path_no_replace(faulty, at("file"), at("target"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::AlreadyExists);
    EXPECT_EQ(result.error().text_row, text::target_exists);
    EXPECT_EQ(vorna::testing::read_file(temp / "target"), "theirs");
    EXPECT_EQ(vorna::testing::read_file(temp / "file"), "mine");
}

TEST_F(RenameFallbackTest, CrossDeviceIsReportedAsSuch) {
    temp.write_file("file", "x");
    faulty.no_replace_errno = EXDEV;
    auto result = rename_path_no_replace(faulty, at("file"), at("elsewhere"));
    EXPECT_EQ(result.error(), FsError::bare(ErrorKind::CrossesDevices));
    EXPECT_EQ(faulty.plain_calls, 0);
    EXPECT_FALSE(fs::exists(temp / "elsewhere"));
}

TEST_F(RenameFallbackTest, AFailedRenameOverThePlaceholderRemovesOnlyOurPlaceholder) {
    temp.write_file("file", "x");
    faulty.no_replace_errno = EINVAL;
    faulty.plain_errno = EXDEV;
    auto result = rename_path_no_replace(faulty, at("file"), at("target"));
    EXPECT_EQ(result.error().kind, ErrorKind::CrossesDevices);
    EXPECT_FALSE(fs::exists(temp / "target"));

    // Someone wrote into the placeholder meanwhile: it is no longer provably ours.
    struct WritingOs : FaultCoreOs {
        std::string target;
        FsResult<void> rename_at(int fd, const char* from, int td, const char* to, bool no_replace) const override {
            if (!no_replace) {
                std::FILE* f = std::fopen(target.c_str(), "w");
                std::fputs("written", f);
                std::fclose(f);
            }
            return FaultCoreOs::rename_at(fd, from, td, to, no_replace);
        }
    } writing;
    writing.no_replace_errno = EINVAL;
    writing.plain_errno = EIO;
    writing.target = at("target");
    auto kept = rename_path_no_replace(writing, at("file"), at("target"));
    ASSERT_FALSE(kept);
    EXPECT_NE(kept.error().message.find(" (대상 이름에 남은 항목: "), std::string::npos);
    EXPECT_EQ(vorna::testing::read_file(temp / "target"), "written");
}

TEST_F(DiskFileSystemTest, CopyTreeCopiesFilesAndFoldersAndRefusesLinks) {
    temp.write_file("src/a.txt", "alpha");
    temp.write_file("src/sub/b.txt", std::string(100'000, 'b'));
    ::chmod(at("src/sub/b.txt").c_str(), 0444);
    ::chmod(at("src/sub").c_str(), 0555);
    ASSERT_TRUE(disk.copy_tree(at("src"), at("dst"), CopyFlush::later_by_kernel));
    EXPECT_TRUE(*disk.same_tree(at("src"), at("dst")));
    struct stat st{};
    ::stat(at("dst/sub").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    ::stat(at("dst/sub/b.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ::chmod(at("src/sub").c_str(), 0755);
    ::chmod(at("dst/sub").c_str(), 0755);

    // Onto an existing file: the file stays as it was, no staging folder remains.
    temp.write_file("existing", "keep");
    EXPECT_FALSE(disk.copy_tree(at("src/a.txt"), at("existing"), CopyFlush::later_by_kernel));
    EXPECT_EQ(vorna::testing::read_file(temp / "existing"), "keep");
    for (const auto& entry : fs::directory_iterator(temp.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-"));

    fs::create_symlink("a.txt", temp / "src/zlink");
    auto refused = disk.copy_tree(at("src"), at("dst2"), CopyFlush::later_by_kernel);
    EXPECT_EQ(refused.error().text_row, text::cannot_copy_kind);
    EXPECT_EQ(refused.error().kind, ErrorKind::Unsupported);
    // A folder copy stopped part way leaves its staging folder behind neither.
    for (const auto& entry : fs::directory_iterator(temp.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-"));
}

// A file longer than several write-back steps (8 MiB) and not a multiple of
// one arrives whole, each part in its place, whether its write-back starts
// during the copy or is left to the kernel.
TEST_F(DiskFileSystemTest, ALargeFileIsCopiedWholeAcrossWriteBackSteps) {
    std::string bytes((std::size_t{17} << 20) + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    temp.write_file("big", bytes);
    for (const CopyFlush flush : {CopyFlush::by_caller, CopyFlush::later_by_kernel}) {
        const std::string copy = flush == CopyFlush::by_caller ? "copy-flushed" : "copy";
        ASSERT_TRUE(disk.copy_tree(at("big"), at(copy), flush));
        EXPECT_TRUE(vorna::testing::read_file(temp / copy) == bytes);
    }
}

// A file of a file system that gives its size as 0 but holds bytes all the
// same (/proc) arrives whole, as does an empty file.
TEST_F(DiskFileSystemTest, FilesOfUnknownSizeAndEmptyFilesAreCopiedWhole) {
    const std::string expected = vorna::testing::read_file("/proc/version");
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(disk.copy_tree("/proc/version", at("version"), CopyFlush::later_by_kernel));
    EXPECT_EQ(vorna::testing::read_file(temp / "version"), expected);
    temp.write_file("empty", "");
    ASSERT_TRUE(disk.copy_tree(at("empty"), at("empty-copy"), CopyFlush::later_by_kernel));
    EXPECT_EQ(fs::file_size(temp / "empty-copy"), 0u);
}

// A tree wide enough to be copied and compared on several threads: every
// file arrives whole with its attributes, and a difference anywhere in it,
// even in the last file, is found.
TEST_F(DiskFileSystemTest, AWideTreeIsCopiedWholeAndEveryDifferenceInItIsFound) {
    for (int folder = 0; folder < 3; ++folder) {
        for (int i = 0; i < 40; ++i) {
            temp.write_file("src/f" + std::to_string(folder) + "/n" + std::to_string(i),
                            std::string(static_cast<std::size_t>(i * 997), static_cast<char>('a' + folder)));
        }
    }
    temp.write_file("src/f1/deep/\xff-not-utf8", "raw name");
    fs::create_directories(temp / "src/empty");
    const bool attributes = ::setxattr(at("src/f2/n39").c_str(), "user.tag", "blue", 4, 0) == 0;
    ::chmod(at("src/f0/n3").c_str(), 0400);

    ASSERT_TRUE(disk.copy_tree(at("src"), at("dst"), CopyFlush::later_by_kernel));
    EXPECT_TRUE(*disk.same_tree(at("src"), at("dst")));
    EXPECT_EQ(vorna::testing::read_file(temp / "dst/f2/n39"), std::string(39 * 997, 'c'));
    EXPECT_TRUE(fs::is_directory(temp / "dst/empty"));
    struct stat st{};
    ::stat(at("dst/f0/n3").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    if (attributes) {
        char value[8] = {};
        EXPECT_EQ(::getxattr(at("dst/f2/n39").c_str(), "user.tag", value, sizeof value), 4);
        EXPECT_STREQ(value, "blue");
        ::removexattr(at("dst/f2/n39").c_str(), "user.tag");
        EXPECT_FALSE(*disk.same_tree(at("src"), at("dst")));
        ::setxattr(at("dst/f2/n39").c_str(), "user.tag", "blue", 4, 0);
    }
    for (const auto& entry : fs::directory_iterator(temp.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-"));

    // One byte of the last file, then one file more: each is a difference.
    {
        std::FILE* f = std::fopen(at("dst/f2/n39").c_str(), "r+");
        std::fseek(f, 39 * 997 - 1, SEEK_SET);
        std::fputc('x', f);
        std::fclose(f);
    }
    EXPECT_FALSE(*disk.same_tree(at("src"), at("dst")));
    ASSERT_TRUE(disk.copy_tree(at("src"), at("dst2"), CopyFlush::later_by_kernel));
    temp.write_file("dst2/f1/extra", "");
    EXPECT_FALSE(*disk.same_tree(at("src"), at("dst2")));

    // A FIFO deep in the tree: the copy refuses it and the compare does not
    // wait on it.
    ASSERT_EQ(::mkfifo(at("src/f1/deep/pipe").c_str(), 0600), 0);
    auto refused = disk.copy_tree(at("src"), at("dst3"), CopyFlush::later_by_kernel);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Unsupported);
    ASSERT_EQ(::mkfifo(at("dst/f1/deep/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(*disk.same_tree(at("src"), at("dst")));
}

// The local file system reads a folder's fingerprints in one pass; what it
// gives must be what a listing and one fingerprint per entry give.
TEST_F(DiskFileSystemTest, FolderFingerprintsAreThoseOfTheListingAndOfEachEntry) {
    temp.write_file("f/a.txt", "alpha");
    temp.write_file("f/sub/b", "");
    fs::create_symlink("a.txt", temp / "f/link");
    ASSERT_EQ(::mkfifo(at("f/pipe").c_str(), 0600), 0);

    const LocalFileSystem& base = disk;
    auto fast = disk.read_dir_fingerprints(at("f"));
    auto plain = base.LocalFileSystem::read_dir_fingerprints(at("f"));
    ASSERT_TRUE(fast && plain);
    const auto by_name = [](const auto& x, const auto& y) { return x.name < y.name; };
    std::ranges::sort(*fast, by_name);
    std::ranges::sort(*plain, by_name);
    ASSERT_EQ(fast->size(), 4u);
    ASSERT_EQ(plain->size(), 4u);
    for (std::size_t i = 0; i < fast->size(); ++i) {
        SCOPED_TRACE((*fast)[i].name);
        EXPECT_EQ((*fast)[i].name, (*plain)[i].name);
        EXPECT_EQ((*fast)[i].path, (*plain)[i].path);
        EXPECT_EQ((*fast)[i].kind, (*plain)[i].kind);
        EXPECT_EQ((*fast)[i].fingerprint, (*plain)[i].fingerprint);
        EXPECT_EQ((*fast)[i].fingerprint, *disk.fingerprint((*fast)[i].path));
    }
    EXPECT_EQ(disk.read_dir_fingerprints(at("missing")).error().kind, ErrorKind::NotFound);
}

// Items read together, by name within their folder, give what one read of
// each path gives: links not followed, unless a trailing '/' follows them.
TEST_F(DiskFileSystemTest, StatusesReadTogetherAreThoseOfOneReadPerPath) {
    temp.write_file("f/a.txt", "alpha");
    temp.write_file("f/sub/b", "");
    temp.write_file("g/c", "see");
    fs::create_directory_symlink(temp / "f/sub", temp / "f/link");
    fs::create_symlink("missing", temp / "f/dangling");
    const std::vector<std::string> paths = {
        at("f/a.txt"), at("f/link"), at("f/dangling"), at("f/missing"), at("g/c"), at("f/sub/b"), at("f/a.txt"),
        at("f/link/"), at("f/a.txt/"), at("no folder/x"), "/", "relative-name", at("f/a.txt/inside"), at("f/."),
    };
    const auto together = disk.fingerprints_and_identities(paths);
    ASSERT_EQ(together.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const auto alone = disk.fingerprint_and_identity(paths[i]);
        ASSERT_EQ(together[i].has_value(), alone.has_value());
        if (!alone) {
            EXPECT_EQ(together[i].error().kind, alone.error().kind);
            continue;
        }
        EXPECT_EQ(together[i]->fingerprint, alone->fingerprint);
        EXPECT_EQ(together[i]->identity, alone->identity);
        EXPECT_EQ(together[i]->device, alone->device);
        EXPECT_EQ(together[i]->is_link, alone->is_link);
    }
    EXPECT_TRUE(together[1]->is_link);
    EXPECT_FALSE(together[7]->is_link) << "a trailing '/' follows the link";
}

TEST_F(DiskFileSystemTest, SameTreeComparesContentsAndFolderModesButNotTimes) {
    temp.write_file("a/x", "same");
    temp.write_file("b/x", "same");
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, at("b/x").c_str(), old, 0);
    EXPECT_TRUE(*disk.same_tree(at("a"), at("b")));
    ::chmod(at("b/x").c_str(), 0600);
    EXPECT_TRUE(*disk.same_tree(at("a"), at("b")));
    ::chmod(at("b").c_str(), 0700);
    EXPECT_FALSE(*disk.same_tree(at("a"), at("b")));
    EXPECT_FALSE(*disk.same_tree(at("a/x"), at("a")));
    fs::create_symlink("x", temp / "l1");
    fs::create_symlink("x", temp / "l2");
    EXPECT_FALSE(*disk.same_tree(at("l1"), at("l2")));
    EXPECT_EQ(disk.same_tree(at("missing"), at("a")).error().kind, ErrorKind::NotFound);
    temp.write_file("c/x", "diff");
    ::chmod(at("c").c_str(), 0700);
    ::chmod(at("b").c_str(), 0700);
    EXPECT_FALSE(*disk.same_tree(at("b"), at("c")));
}

TEST_F(DiskFileSystemTest, WorkFoldersArePrivateAndNamedForRecognition) {
    auto made = disk.create_work_dir(temp.path().string());
    ASSERT_TRUE(made);
    struct stat st{};
    ::stat(made->c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::path(*made).filename().string().size(), 44u);
}

TEST_F(DiskFileSystemTest, FixedAnswersAndEntryNames) {
    temp.write_file("one", "");
    temp.make_folder("two");
    EXPECT_EQ(disk.read_dir_names(temp.path().string()), (std::set<std::string>{"one", "two"}));
    EXPECT_TRUE(disk.read_dir_names(at("missing")).empty());
    EXPECT_FALSE(disk.timed_probe(at("two"), std::chrono::seconds(2)));
    EXPECT_TRUE(disk.apply_access(at("one")));
    EXPECT_TRUE(*disk.apply_access_within("item", "step"));
    EXPECT_EQ(&disk.core_os(), &os);
}

TEST_F(DiskFileSystemTest, FileOpStateReadsTheProcessTable) {
    auto& table = FileOpTable::instance();
    const auto before = disk.file_op_state();
    table.set_flag("copy-1", 1);
    table.advance_generation();
    EXPECT_EQ(disk.file_op_state(), (FileOpState{before.generation + 1, true}));
    table.set_flag("copy-1", 0);
    EXPECT_FALSE(disk.file_op_state().busy);
    table.remove("copy-1");
}

TEST_F(DiskFileSystemTest, DirHandleChildrenAreReachedByPlainNamesOnly) {
    temp.write_file("root/file", "f");
    temp.make_folder("root/sub");
    fs::create_directory_symlink(temp / "root/sub", temp / "root/link");
    auto root = disk.open_dir(at("root"));
    ASSERT_TRUE(root);
    const std::string_view bad_names[] = {".", "..", "", "a/b", std::string_view("a\0b", 3)};
    for (auto name : bad_names) EXPECT_EQ(root->open_child_dir(name).error().text_row, text::unusable_name);
    EXPECT_FALSE(root->open_child_dir("link"));
    EXPECT_EQ(root->child_metadata("link")->kind, FsItemKind::Link);
    EXPECT_EQ(root->open_child_file("sub").error().text_row, text::not_a_regular_file);
    EXPECT_TRUE(root->open_child_file("file"));
    EXPECT_EQ(root->open_child_dir("sub")->path(), at("root/sub"));

    auto manifest = root->tree_manifest("sub");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->size(), 1u);
    temp.write_file("root/sub/b", "b");
    temp.write_file("root/sub/a", "a");
    manifest = root->tree_manifest("sub");
    ASSERT_EQ(manifest->size(), 3u);
    EXPECT_EQ((*manifest)[1].first, "/a");
    EXPECT_EQ((*manifest)[2].first, "/b");
}

TEST_F(DiskFileSystemTest, SameTreeAsChildChecksAttributesModesAndContents) {
    temp.write_file("src/f", "same");
    temp.write_file("dst/copy/f", "same");
    ::chmod(at("src").c_str(), 0755);
    ::chmod(at("dst/copy").c_str(), 0755);
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, at("dst/copy/f").c_str(), old, 0);
    auto dst = disk.open_dir(at("dst"));
    EXPECT_TRUE(*same_tree_as_child(at("src"), *dst, "copy"));
    ::chmod(at("dst/copy").c_str(), 0700);
    EXPECT_FALSE(*same_tree_as_child(at("src"), *dst, "copy"));
    ::chmod(at("dst/copy").c_str(), 0755);
    temp.write_file("dst/copy/f", "diff");
    EXPECT_FALSE(*same_tree_as_child(at("src"), *dst, "copy"));
}

TEST_F(DiskFileSystemTest, FolderChainResolvesLinksItselfWithALimit) {
    temp.make_folder("a/b");
    const std::string base = fs::canonical(temp.path()).string();
    auto resolve = [&](const std::string& path) { return resolve_folder_chain(os, path, {}); };
    auto identity_of = [](const std::string& path) {
        struct stat st{};
        ::stat(path.c_str(), &st);
        return FileIdentity{st.st_dev, st.st_ino};
    };
    EXPECT_EQ((*resolve(base + "/a/b/.."))->final_identity, identity_of(base + "/a"));
    EXPECT_EQ((*resolve("/.."))->final_identity, identity_of("/"));
    EXPECT_EQ(resolve("a/b").error().text_row, text::path_not_absolute);

    // A chain of 40 links resolves; 41 is too many; a loop is too many.
    fs::create_directory_symlink(base + "/a", temp / "l0");
    for (int i = 1; i <= 40; ++i)
        fs::create_directory_symlink("l" + std::to_string(i - 1), temp / ("l" + std::to_string(i)));
    EXPECT_EQ((*resolve(base + "/l39"))->final_identity, identity_of(base + "/a"));
    EXPECT_EQ(resolve(base + "/l40").error().text_row, text::too_many_links);
    fs::create_directory_symlink("loop", temp / "loop");
    EXPECT_EQ(resolve(base + "/loop").error().text_row, text::too_many_links);
}

TEST_F(DiskFileSystemTest, ListingOutsideRootsStaysOutOfThemWhateverTheSpelling) {
    temp.write_file("root/inside/f", "");
    temp.write_file("free/g", "");
    temp.write_file("afile", "");
    fs::create_directory_symlink(temp / "root", temp / "into-root");
    const std::vector<std::string> roots{at("root"), "relative/ignored", at("afile"), at("missing")};
    EXPECT_EQ(*disk.read_dir_outside_roots(roots, at("root/inside")), std::nullopt);
    EXPECT_EQ(*disk.read_dir_outside_roots(roots, at("into-root/inside")), std::nullopt);
    EXPECT_EQ(*disk.read_dir_outside_roots(roots, at("root")), std::nullopt);
    auto free = disk.read_dir_outside_roots(roots, at("free"));
    ASSERT_TRUE(free && *free);
    EXPECT_EQ((*free)->size(), 1u);
    auto filtered = disk.read_dir_filtered(roots, at("free"), {"g"});
    EXPECT_TRUE((*filtered)->empty());
    auto plain = disk.read_dir_filtered({}, at("root/inside"), {});
    EXPECT_EQ((*plain)->size(), 1u);
    EXPECT_TRUE(disk.read_dir_outside_roots({}, at("root/inside")).value().has_value());
}

TEST_F(DiskFileSystemTest, FolderListingFollowsLinksOnlyToJudgeThem) {
    temp.write_file("dir/file", "12345");
    temp.make_folder("dir/sub");
    fs::create_directory_symlink(temp / "dir/sub", temp / "dir/to-sub");
    fs::create_symlink(temp / "dir/file", temp / "dir/to-file");
    fs::create_symlink("missing", temp / "dir/dangling");
    ::mkfifo(at("dir/pipe").c_str(), 0600);
    temp.make_folder("dir/.hidden");
    // The label function is asked about every entry, folders included, and
    // about a link as what it leads to.
    auto labels = [](std::string_view name, bool is_file) -> TextId {
        return name == "sub" && !is_file ? 586 : is_file ? 1 : 2;
    };
    auto listed = list_folder_entries(UiLanguage::English, disk, at("dir"), labels);
    ASSERT_TRUE(listed);
    std::map<std::string, Entry> by_name;
    for (auto& entry : *listed) by_name[std::string(entry.name())] = entry;
    ASSERT_EQ(by_name.size(), 7u);
    EXPECT_FALSE(by_name["to-sub"].is_file);
    EXPECT_EQ(by_name["to-sub"].size, std::nullopt);
    EXPECT_EQ(by_name["to-file"].size, 5u);
    EXPECT_TRUE(by_name["dangling"].is_file);
    EXPECT_EQ(by_name["dangling"].size, std::nullopt);
    EXPECT_TRUE(by_name["pipe"].is_file);
    EXPECT_EQ(by_name["pipe"].size, std::nullopt);
    EXPECT_TRUE(by_name[".hidden"].hidden);
    EXPECT_EQ(by_name["sub"].kind_label, 586);
    EXPECT_EQ(by_name["file"].kind_label, 1);
    EXPECT_EQ(by_name["to-sub"].kind_label, 2);
    EXPECT_EQ(by_name["to-file"].kind_label, 1);
    EXPECT_EQ(by_name["dangling"].kind_label, 1);
    EXPECT_EQ(by_name[".hidden"].kind_label, 2);
    EXPECT_EQ(by_name["file"].path, at("dir/file"));
    struct stat st{};
    ::lstat(at("dir/to-file").c_str(), &st);
    EXPECT_EQ(by_name["to-file"].modified, epoch_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));

    EXPECT_EQ(list_folder_entries(UiLanguage::English, disk, at("gone"), labels).error(),
              "The folder could not be found.");
    EXPECT_EQ(list_folder_entries(UiLanguage::Korean, disk, at("dir/file"), labels).error(),
              "폴더를 읽을 수 없습니다. (" + FsError::os(ENOTDIR).display_text() + ")");
}

// The listing a view shows is the same whichever way the folder was read:
// through the plain records of `read_dir` (as a file system that only lists
// gives them) or by the disk's own reader, which reads the metadata of
// thousands of entries on several threads. Every field of every entry counts,
// in the kernel's order.
TEST_F(DiskFileSystemTest, FolderListingIsTheSameAsFromThePlainRecords) {
    temp.make_folder("big/sub");
    temp.make_folder("big/.hidden-folder");
    temp.write_file("big/.hidden", "x");
    temp.write_file("big/sized.txt", "12345");
    temp.write_file(std::string("big/bad\xff\xfename"), "ab");
    temp.write_file("big/\xea\xb0\x80\xeb\x82\x98 2.hwp", "");
    fs::create_directory_symlink(temp / "big/sub", temp / "big/to-sub");
    fs::create_symlink(temp / "big/sized.txt", temp / "big/to-file");
    fs::create_symlink("missing", temp / "big/dangling");
    ASSERT_EQ(::mkfifo(at("big/pipe").c_str(), 0600), 0);
    // Enough entries for the metadata to be read in several blocks, with
    // names long enough for the folder to be read in several batches, whose
    // ends fall inside blocks.
    const std::string stem(100, 'n');
    for (int i = 0; i < 5000; ++i) {
        const std::string name =
            "big/" + std::to_string(i) + stem + (i % 3 == 0 ? ".jpg" : i % 3 == 1 ? " note.txt" : "");
        if (i % 500 == 7) {
            temp.make_folder(name);
        } else {
            temp.write_file(name, std::string(static_cast<std::size_t>(i % 5), 'a'));
        }
    }
    const vorna::testing::HookedFileSystem plain(os);
    // Listed for a view (its titles keyed as it is read) and without keys.
    const auto list = [](const LocalFileSystem& fs, const std::string& folder,
                         bool keyed) -> std::expected<std::vector<Entry>, std::string> {
        if (!keyed) return list_folder_entries(UiLanguage::English, fs, folder);
        auto listing = list_folder_listing(UiLanguage::English, fs, folder);
        if (!listing) return std::unexpected(listing.error());
        return std::move(listing->entries);
    };
    for (const bool keyed : {false, true}) {
        for (const std::string& folder : {at("big"), at("big") + "/", at("big/sub/..")}) {
            auto ours = list(disk, folder, keyed);
            auto from_records = list(plain, folder, keyed);
            ASSERT_TRUE(ours) << folder;
            ASSERT_TRUE(from_records) << folder;
            ASSERT_EQ(ours->size(), 5010u) << folder;
            ASSERT_EQ(ours->size(), from_records->size()) << folder;
            for (std::size_t i = 0; i < ours->size(); ++i) {
                // Following a link to judge it reads the link, which may set its
                // own last-use time between the two listings.
                const std::string_view name = (*ours)[i].name();
                if (name == "to-sub" || name == "to-file" || name == "dangling")
                    (*from_records)[i].last_used = (*ours)[i].last_used;
                ASSERT_EQ((*ours)[i], (*from_records)[i]) << folder << ": " << (*ours)[i].path;
                // A name that is not UTF-8 is shown repaired.
                ASSERT_EQ((*ours)[i].title(), base::utf8_lossy(name)) << folder << ": " << (*ours)[i].path;
            }
        }
    }
}

// The details view shows and sorts by the creation and last-use times, so the
// folder listing carries them as the status read gives them.
TEST_F(DiskFileSystemTest, FolderListingCarriesCreationAndLastUseTimes) {
    struct Case {
        const char* name;
        std::int64_t used;
    };
    const Case cases[] = {{"old.txt", 1'000'000'000}, {"new.txt", 1'700'000'000}, {"sub", 1'500'000'000}};
    temp.write_file("d/old.txt", "a");
    temp.write_file("d/new.txt", "b");
    temp.make_folder("d/sub");
    for (const Case& c : cases) {
        const struct timespec times[2] = {{c.used, 250'000'000}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at(std::string("d/") + c.name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    auto listed = list_folder_entries(UiLanguage::English, disk, at("d"), {});
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3u);
    for (const Entry& entry : *listed) {
        const auto c =
            std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) { return entry.name() == c.name; });
        ASSERT_NE(c, std::end(cases)) << entry.name();
        EXPECT_EQ(entry.last_used, double(c->used) + 0.25) << entry.name();
        struct statx st{};
        ASSERT_EQ(::statx(AT_FDCWD, entry.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st), 0);
        if ((st.stx_mask & STATX_BTIME) != 0)
            EXPECT_EQ(entry.created, epoch_seconds(st.stx_btime.tv_sec, st.stx_btime.tv_nsec)) << entry.name();
        else
            EXPECT_EQ(entry.created, std::nullopt) << "the file system keeps no creation time";
    }
}

// A listing works out each extension's kind label once; every entry's label
// is still the one its own name gives, whatever its extension's case,
// length, place of its dot, or the other extensions listed beside it.
TEST_F(DiskFileSystemTest, FolderListingKindLabelsAreThoseOfEachName) {
    std::vector<std::string> names = {"a.jpg", "b.JPG", "c.Jpg", "d.tar.gz", "e.gz.tar", ".profile", "f.",
                                      "noext", "g.abcdefgh", "h.abcdefghi", "i.jpeg1234567", "j.ÃTE",
                                      "k.ê°", "l.pdf", "m.pdf.", "n..pdf", "o.x", "p.7z"};
    // More extensions than the table holds, so that they meet in its slots.
    for (int i = 0; i < 300; ++i) names.push_back("q" + std::to_string(i) + ".e" + std::to_string(i % 150));
    for (const std::string& name : names) temp.write_file("d/" + name, "");
    temp.make_folder("d/folder.jpg");
    auto listed = list_folder_entries(UiLanguage::English, disk, at("d"));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), names.size() + 1);
    for (const Entry& entry : *listed)
        EXPECT_EQ(entry.kind_label, kind_text_id(entry.name(), entry.is_file)) << entry.name();
}

TEST_F(DiskFileSystemTest, SubfoldersAreFoldersOnlyInFoldedOrder) {
    for (const char* name : {"gamma", "Beta", "alpha", ".dot"}) temp.make_folder(std::string("t/") + name);
    temp.write_file("t/file", "");
    auto names = [](const std::vector<SidebarItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.name);
        return out;
    };
    EXPECT_EQ(names(*list_subfolders(disk, at("t"), false, nullptr)), (std::vector<std::string>{"alpha", "Beta", "gamma"}));
    EXPECT_EQ(names(*list_subfolders(disk, at("t"), true, nullptr)).front(), ".dot");
}

} // namespace
} // namespace vorna::core
