// Folder comparison over real trees: rows, digests, work folders, refusals,
// items that change while they are read, and a very deep tree and a wide one
// read with few descriptors.
#include "core/compare/folder_compare.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "core/compare/content_hash.h"
#include "core/fs/work_folder.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;
using core::RowKind;
using core::SyncError;
using core::SyncRow;

double coarse_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How far back a file's last status change must lie for the walk to trust
// the one status read after its bytes. A test's files are all new, so the
// real answer leaves every one of them to the read by name.
enum class Settled {
    AsTheSystemSays,
    Always,             // every file counts as settled
    BeforeTheReadBegan, // any change from then on counts as recent
};

// A CoreOs that can act on the disk at chosen moments of a comparison.
class MeddlingCoreOs final : public RealCoreOs {
public:
    std::function<void(const std::string& name)> on_open_file;
    std::function<void(int fd)> on_list;
    std::function<bool(int fd)> list_fails; // with EIO
    std::function<void()> on_open_failure;
    Settled settled = Settled::AsTheSystemSays;
    bool listing_without_kinds = false; // as file systems that leave the kind to a status read

    std::optional<double> earliest_change_time(int dir) const override {
        switch (settled) {
        case Settled::AsTheSystemSays: return RealCoreOs::earliest_change_time(dir);
        case Settled::Always: return 1e12;
        case Settled::BeforeTheReadBegan: return coarse_now();
        }
        return std::nullopt;
    }

    core::FsResult<base::UniqueFd> open_file_at(int dir, const std::string& name) const override {
        if (on_open_file) on_open_file(name);
        auto opened = RealCoreOs::open_file_at(dir, name);
        if (!opened && on_open_failure) on_open_failure();
        return opened;
    }
    core::FsResult<base::UniqueFd> open_dir_at(int dir, const std::string& name) const override {
        auto opened = RealCoreOs::open_dir_at(dir, name);
        if (!opened && on_open_failure) on_open_failure();
        return opened;
    }
    core::FsResult<std::vector<core::ListedName>> list_fd_kinds(int fd) const override {
        if (on_list) on_list(fd);
        if (list_fails && list_fails(fd)) return core::os_fail(EIO);
        auto names = RealCoreOs::list_fd_kinds(fd);
        if (!names && on_open_failure) on_open_failure(); // it opens a stream of its own
        if (names && listing_without_kinds)
            for (core::ListedName& name : *names) name.kind.reset();
        return names;
    }
};

class FolderCompareTest : public TempFolderTest {
protected:
    FolderCompareTest() : fs(os) {}
    std::string path(std::string_view relative) const { return (temp / relative).string(); }
    core::SyncResult<core::CompareResult> compare(std::string_view left = "L", std::string_view right = "R") const {
        return core::compare_folders(fs, path(left), path(right));
    }

    MeddlingCoreOs os;
    core::DiskFileSystem fs;
};

SyncError::Kind kind_of(const core::SyncResult<core::CompareResult>& result) {
    return result ? SyncError::Kind::Stopped : result.error().kind; // Stopped: never from a comparison
}

TEST_F(FolderCompareTest, MergesBothTreesIntoOrderedRows) {
    temp.write_file("L/same.txt", "same");
    temp.write_file("R/same.txt", "same");
    temp.write_file("L/touched.txt", "bytes");
    temp.write_file("R/touched.txt", "bytes");
    stdfs::last_write_time(temp / "R/touched.txt", stdfs::file_time_type::clock::now() - std::chrono::hours(5));
    temp.write_file("L/both/inner.txt", "x"); // equal folders give no row of their own
    temp.write_file("R/both/inner.txt", "y");
    temp.write_file("L/only_left/deep/a.txt", "a");
    temp.write_file("R/only_right.txt", "r");
    temp.write_file("L/shape", "a file");
    temp.write_file("R/shape/child.txt", "in a folder");
    stdfs::create_symlink("target", temp / "L/link");
    stdfs::create_symlink("target", temp / "R/link");
    temp.write_file("R/linked/plain.txt", "p");
    stdfs::create_symlink("elsewhere", temp / "R/linked/sub-link");
    temp.make_folder("L/weird");
    temp.make_folder("R/weird");
    std::ofstream(temp / "L/weird/bad\xff name") << "not UTF-8";
    ASSERT_EQ(::mkfifo(path("L/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("R/pipe").c_str(), 0600), 0);

    auto result = compare();
    ASSERT_TRUE(result) << result.error().to_message().render(core::UiLanguage::English);
    const std::vector<SyncRow> expected = {
        {"both/inner.txt", false, false, RowKind::Differs},
        {"link", false, false, RowKind::Same},
        {"linked", true, true, RowKind::RightOnly},
        {"only_left", true, false, RowKind::LeftOnly},
        {"only_right.txt", false, false, RowKind::RightOnly},
        {"pipe", false, false, RowKind::Same},
        {"same.txt", false, false, RowKind::Same},
        {"shape", true, false, RowKind::Differs},
        {"touched.txt", false, false, RowKind::Same},
        {"weird/bad\xff name", false, true, RowKind::LeftOnly},
    };
    EXPECT_EQ(result->rows, expected);
    EXPECT_EQ(result->left, path("L"));
    EXPECT_EQ(result->left_entries.at("weird/bad\xff name").kind, core::ItemKind::Other);
    EXPECT_EQ(result->left_entries.at("same.txt").digest, result->right_entries.at("same.txt").digest);
    EXPECT_EQ(result->left_entries.at("link").digest, "target");
    EXPECT_EQ(result->left_entries.at("only_left/deep/a.txt").size, 1u);
    EXPECT_EQ(result->left_entries.at("").kind, core::ItemKind::Folder);
}

// A tree of the kinds of change a comparison meets, read as text: every row,
// every entry of both sides (kind, size, a link's target) and the work
// folders left out. A faster walk or a smaller record must give the same.
std::string compared_text(const core::CompareResult& result) {
    static constexpr const char* row_kinds[] = {"same", "left", "right", "differs"};
    std::string text;
    for (const SyncRow& row : result.rows)
        text += std::string(row_kinds[static_cast<int>(row.kind)]) + (row.is_folder ? " folder" : "") +
                (row.has_links ? " links" : "") + " " + std::string(row.path) + "\n";
    for (const auto& [side, rel] : result.excluded_work_folders) text += "excluded " + std::to_string(side) + "\n";
    for (const core::TreeMap* map : {&result.left_entries, &result.right_entries}) {
        // The many pictures of the two copies only by their count.
        std::size_t pictures = 0;
        for (std::size_t i = 0; i < map->size(); ++i) {
            const std::string key = map->path(i);
            const core::SyncEntry entry = map->entry(i);
            if (key.find("/사진 ") != std::string::npos) {
                ++pictures;
                continue;
            }
            text += key + " " + std::to_string(static_cast<int>(entry.kind)) + " " + std::to_string(entry.size);
            if (entry.kind == core::ItemKind::Link) text += " -> " + entry.digest;
            text += "\n";
        }
        text += std::to_string(pictures) + " pictures\n";
    }
    return text;
}

TEST_F(FolderCompareTest, AMixedTreeGivesTheSameRowsAndEntriesAsEver) {
    // Same-size edits (one in the second buffer of a large file), a changed
    // copy of a folder, Korean names, names that sort between a folder and
    // its contents ("a!" and "a b" come between "a" and "a/..."), touched
    // times, one-sided folders, a file against a folder, links and an
    // invalid name.
    for (const char* side : {"L", "R"}) {
        const bool right = side[0] == 'R';
        const std::string at = std::string(side) + "/";
        for (int i = 0; i < 24; ++i) {
            std::string body = "사진 설명 " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 300), 'x');
            if (right && i % 7 == 3) body[0] = 'Z'; // same size, other bytes
            if (right && i == 20) body += "!";      // one byte longer
            temp.write_file(at + "복사본/폴더 " + std::to_string(i % 3) + "/사진 " + std::to_string(i) + ".txt", body);
            temp.write_file(at + "원본/폴더 " + std::to_string(i % 3) + "/사진 " + std::to_string(i) + ".txt",
                            "사진 설명 " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 300), 'x'));
        }
        std::string large(70000, 'q');
        if (right) large[65536 + 10] = 'r';
        temp.write_file(at + "큰 파일.bin", large);
        temp.write_file(at + "a/b.txt", right ? "bee" : "BEE");
        temp.write_file(at + "a!", "bang");
        temp.write_file(at + "a b/c.txt", "space");
        temp.write_file(at + "빈 파일", "");
        temp.write_file(at + "touched.txt", "same bytes");
        temp.write_file(at + (right ? "오른쪽만/안/깊이.txt" : "왼쪽만.txt"), "one side");
        temp.write_file(at + (right ? "모양/안.txt" : "모양"), "shape");
        stdfs::create_symlink(right ? "there" : "here", temp / (at + "링크"));
        stdfs::create_symlink("same", temp / (at + "a/같은 링크"));
    }
    stdfs::last_write_time(temp / "R/touched.txt", stdfs::file_time_type::clock::now() - std::chrono::hours(3));
    std::ofstream(temp / "L/원본/bad\xfe name") << "not UTF-8";
    temp.write_file("R/원본/" + core::new_work_folder_name() + "/half", "staged");

    const std::string expected =
        "same a b/c.txt\n"
        "same a!\n"
        "differs a/b.txt\n"
        "same a/같은 링크\n"
        "same touched.txt\n"
        "differs links 링크\n"
        "differs folder 모양\n"
        "same 복사본/폴더 0/사진 0.txt\n"
        "same 복사본/폴더 0/사진 12.txt\n"
        "same 복사본/폴더 0/사진 15.txt\n"
        "same 복사본/폴더 0/사진 18.txt\n"
        "same 복사본/폴더 0/사진 21.txt\n"
        "differs 복사본/폴더 0/사진 3.txt\n"
        "same 복사본/폴더 0/사진 6.txt\n"
        "same 복사본/폴더 0/사진 9.txt\n"
        "same 복사본/폴더 1/사진 1.txt\n"
        "differs 복사본/폴더 1/사진 10.txt\n"
        "same 복사본/폴더 1/사진 13.txt\n"
        "same 복사본/폴더 1/사진 16.txt\n"
        "same 복사본/폴더 1/사진 19.txt\n"
        "same 복사본/폴더 1/사진 22.txt\n"
        "same 복사본/폴더 1/사진 4.txt\n"
        "same 복사본/폴더 1/사진 7.txt\n"
        "same 복사본/폴더 2/사진 11.txt\n"
        "same 복사본/폴더 2/사진 14.txt\n"
        "differs 복사본/폴더 2/사진 17.txt\n"
        "same 복사본/폴더 2/사진 2.txt\n"
        "differs 복사본/폴더 2/사진 20.txt\n"
        "same 복사본/폴더 2/사진 23.txt\n"
        "same 복사본/폴더 2/사진 5.txt\n"
        "same 복사본/폴더 2/사진 8.txt\n"
        "same 빈 파일\n"
        "right folder 오른쪽만\n"
        "left 왼쪽만.txt\n"
        "left links 원본/bad\xfe"" name\n"
        "same 원본/폴더 0/사진 0.txt\n"
        "same 원본/폴더 0/사진 12.txt\n"
        "same 원본/폴더 0/사진 15.txt\n"
        "same 원본/폴더 0/사진 18.txt\n"
        "same 원본/폴더 0/사진 21.txt\n"
        "same 원본/폴더 0/사진 3.txt\n"
        "same 원본/폴더 0/사진 6.txt\n"
        "same 원본/폴더 0/사진 9.txt\n"
        "same 원본/폴더 1/사진 1.txt\n"
        "same 원본/폴더 1/사진 10.txt\n"
        "same 원본/폴더 1/사진 13.txt\n"
        "same 원본/폴더 1/사진 16.txt\n"
        "same 원본/폴더 1/사진 19.txt\n"
        "same 원본/폴더 1/사진 22.txt\n"
        "same 원본/폴더 1/사진 4.txt\n"
        "same 원본/폴더 1/사진 7.txt\n"
        "same 원본/폴더 2/사진 11.txt\n"
        "same 원본/폴더 2/사진 14.txt\n"
        "same 원본/폴더 2/사진 17.txt\n"
        "same 원본/폴더 2/사진 2.txt\n"
        "same 원본/폴더 2/사진 20.txt\n"
        "same 원본/폴더 2/사진 23.txt\n"
        "same 원본/폴더 2/사진 5.txt\n"
        "same 원본/폴더 2/사진 8.txt\n"
        "differs 큰 파일.bin\n"
        "excluded 1\n"
        " 1 0\n"
        "a 1 0\n"
        "a b 1 0\n"
        "a b/c.txt 0 5\n"
        "a! 0 4\n"
        "a/b.txt 0 3\n"
        "a/같은 링크 2 0 -> same\n"
        "touched.txt 0 10\n"
        "링크 2 0 -> here\n"
        "모양 0 5\n"
        "복사본 1 0\n"
        "복사본/폴더 0 1 0\n"
        "복사본/폴더 1 1 0\n"
        "복사본/폴더 2 1 0\n"
        "빈 파일 0 0\n"
        "왼쪽만.txt 0 8\n"
        "원본 1 0\n"
        "원본/bad\xfe"" name 3 0\n"
        "원본/폴더 0 1 0\n"
        "원본/폴더 1 1 0\n"
        "원본/폴더 2 1 0\n"
        "큰 파일.bin 0 70000\n"
        "48 pictures\n"
        " 1 0\n"
        "a 1 0\n"
        "a b 1 0\n"
        "a b/c.txt 0 5\n"
        "a! 0 4\n"
        "a/b.txt 0 3\n"
        "a/같은 링크 2 0 -> same\n"
        "touched.txt 0 10\n"
        "링크 2 0 -> there\n"
        "모양 1 0\n"
        "모양/안.txt 0 5\n"
        "복사본 1 0\n"
        "복사본/폴더 0 1 0\n"
        "복사본/폴더 1 1 0\n"
        "복사본/폴더 2 1 0\n"
        "빈 파일 0 0\n"
        "오른쪽만 1 0\n"
        "오른쪽만/안 1 0\n"
        "오른쪽만/안/깊이.txt 0 8\n"
        "원본 1 0\n"
        "원본/폴더 0 1 0\n"
        "원본/폴더 1 1 0\n"
        "원본/폴더 2 1 0\n"
        "큰 파일.bin 0 70000\n"
        "48 pictures\n";
    // Files read by name first, read with only the status read after their
    // bytes, and named by a listing that gives no kinds: the same answer,
    // fingerprints, digests and identities too.
    std::optional<core::CompareResult> first;
    for (const auto& [settled, without_kinds] : {std::pair{Settled::AsTheSystemSays, false},
                                                 std::pair{Settled::Always, false}, std::pair{Settled::Always, true}}) {
        os.settled = settled;
        os.listing_without_kinds = without_kinds;
        auto result = compare();
        ASSERT_TRUE(result) << result.error().to_message().render(core::UiLanguage::English);
        EXPECT_EQ(compared_text(*result), expected);
        if (!first) {
            first = std::move(*result);
            continue;
        }
        EXPECT_TRUE(result->left_entries == first->left_entries);
        EXPECT_TRUE(result->right_entries == first->right_entries);
    }
}

TEST_F(FolderCompareTest, AFileReadWithoutItsNameIsReadToItsLastByte) {
    // Around the 65,536-byte reads: a last byte that differs, on the read
    // that ends a file or on one more read that finds its end.
    os.settled = Settled::Always;
    const std::vector<std::size_t> sizes = {0, 1, 65535, 65536, 65537, 131072, 200000};
    for (const std::size_t size : sizes) {
        std::string bytes(size, 'k');
        temp.write_file("L/same " + std::to_string(size), bytes);
        temp.write_file("R/same " + std::to_string(size), bytes);
        if (size == 0) continue;
        temp.write_file("L/last " + std::to_string(size), bytes);
        bytes.back() = 'l';
        temp.write_file("R/last " + std::to_string(size), bytes);
    }
    auto result = compare();
    ASSERT_TRUE(result) << result.error().to_message().render(core::UiLanguage::English);
    for (const SyncRow& row : result->rows) {
        const std::string path(row.path);
        EXPECT_EQ(row.kind, path.starts_with("same") ? RowKind::Same : RowKind::Differs) << path;
        const core::SyncEntry entry = result->right_entries.at(path);
        EXPECT_EQ(entry.size, stdfs::file_size(temp / "R" / path)) << path;
        base::UniqueFd fd(::open((temp / "R" / path).c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(core::content_digest(fd.get(), entry.size), entry.digest) << path;
    }
    EXPECT_EQ(result->rows.size(), 2 * sizes.size() - 1);
}

TEST_F(FolderCompareTest, AnEntryReplacedBeforeItsFileIsOpenedIsReadAsWhatItBecame) {
    // The listing calls "swap" a regular file; by the time it is opened it is
    // something else, which the walk reads by name like any other entry. The
    // folder's time is put back, so the folder itself does not count as changed.
    os.settled = Settled::Always;
    struct Case {
        const char* becomes;
        std::function<void(const stdfs::path&)> replace;
        std::optional<core::ItemKind> kind; // none: the comparison fails
        SyncError::Kind error = SyncError::Kind::Stopped;
    };
    const std::vector<Case> cases = {
        {"a link", [](const stdfs::path& at) { stdfs::create_symlink("elsewhere", at); }, core::ItemKind::Link},
        {"a folder", [](const stdfs::path& at) { stdfs::create_directory(at); }, core::ItemKind::Folder},
        {"a pipe", [](const stdfs::path& at) { ::mkfifo(at.c_str(), 0600); }, core::ItemKind::Other},
        {"nothing", [](const stdfs::path&) {}, std::nullopt, SyncError::Kind::ReadFailed},
    };
    for (const Case& c : cases) {
        stdfs::remove_all(temp / "L");
        stdfs::remove_all(temp / "R");
        temp.write_file("L/swap", "a file");
        temp.write_file("L/stays", "b");
        temp.make_folder("R");
        os.on_open_file = [&](const std::string& name) {
            if (name != "swap" || !stdfs::is_regular_file(stdfs::symlink_status(temp / "L/swap"))) return;
            const auto folder_time = stdfs::last_write_time(temp / "L");
            stdfs::remove(temp / "L/swap");
            c.replace(temp / "L/swap");
            stdfs::last_write_time(temp / "L", folder_time);
        };
        auto result = compare();
        if (!c.kind) {
            EXPECT_EQ(kind_of(result), c.error) << c.becomes;
            continue;
        }
        ASSERT_TRUE(result) << c.becomes << ": " << result.error().to_message().render(core::UiLanguage::English);
        EXPECT_EQ(result->left_entries.at("swap").kind, *c.kind) << c.becomes;
        EXPECT_EQ(result->left_entries.at("stays").digest.size(), 32u) << c.becomes;
    }
}

TEST_F(FolderCompareTest, WorkFoldersAreLeftOutAndRefusedAsRoots) {
    const std::string work = core::new_work_folder_name();
    temp.write_file("L/a.txt", "a");
    temp.write_file("L/" + work + "/half.txt", "staged");
    temp.write_file("R/sub/" + work + "/x", "staged");
    temp.make_folder("L/sub");

    auto result = compare();
    ASSERT_TRUE(result);
    using Excluded = std::vector<std::pair<std::uint8_t, std::string>>;
    EXPECT_EQ(result->excluded_work_folders, (Excluded{{0, work}, {1, "sub/" + work}}));
    EXPECT_EQ(result->rows, (std::vector<SyncRow>{{"a.txt", false, false, RowKind::LeftOnly}}));

    temp.make_folder("W/" + work + "/inside");
    EXPECT_EQ(kind_of(compare("W/" + work + "/inside", "R")), SyncError::Kind::InsideWorkFolder);
}

TEST_F(FolderCompareTest, RefusesPairsThatAreNotTwoSeparateFolders) {
    temp.write_file("L/inner/file.txt", "f");
    temp.make_folder("R");
    const struct {
        const char* left;
        const char* right;
        SyncError::Kind kind;
    } cases[] = {
        {"L", "L", SyncError::Kind::InvalidPair},
        {"L", "L/inner", SyncError::Kind::InvalidPair},
        {"L/inner", "L", SyncError::Kind::InvalidPair},
        {"L", "L/inner/file.txt", SyncError::Kind::InvalidPair},
        {"L", "missing", SyncError::Kind::ReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right);
        EXPECT_EQ(kind_of(compare(c.left, c.right)), c.kind);
    }
    // A link to the folder itself is the folder itself.
    stdfs::create_directory_symlink(temp / "L", temp / "alias");
    EXPECT_EQ(kind_of(compare("L", "alias")), SyncError::Kind::InvalidPair);
}

TEST_F(FolderCompareTest, ItemsChangingWhileReadFailAsChanged) {
    // The file grows each time it is opened: once read by name first, and
    // once read with only the status read after its bytes, whose change
    // during that read makes the walk read it by name as well.
    temp.write_file("L/grows.txt", "start");
    temp.write_file("L/still.txt", "still");
    temp.make_folder("R");
    os.on_open_file = [&](const std::string& name) {
        if (name == "grows.txt") std::ofstream(temp / "L/grows.txt", std::ios::app) << " and more";
    };
    for (const Settled settled : {Settled::AsTheSystemSays, Settled::BeforeTheReadBegan}) {
        os.settled = settled;
        EXPECT_EQ(kind_of(compare()), SyncError::Kind::Changed) << static_cast<int>(settled);
    }
    os.settled = Settled::AsTheSystemSays;

    os.on_open_file = nullptr;
    temp.make_folder("L/busy");
    // Listing L/busy adds a file to it, which changes its times.
    struct stat busy{};
    ASSERT_EQ(::stat(path("L/busy").c_str(), &busy), 0);
    os.on_list = [&](int fd) {
        struct stat st{};
        if (::fstat(fd, &st) == 0 && st.st_ino == busy.st_ino) std::ofstream(temp / "L/busy/new.txt") << "n";
    };
    EXPECT_EQ(kind_of(compare()), SyncError::Kind::Changed);
}

// With more than one core the walk lists the next folders while it is still
// in the ones before them. What a folder listed ahead met is told when the
// walk comes to it, after whatever the folders before it met; and a folder
// that changes between its listing and the walk's end with it is a change,
// not a file missed.
TEST_F(FolderCompareTest, FoldersListedAheadTellWhatTheyMetInWalkOrder) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    ASSERT_EQ(::sched_getaffinity(0, sizeof cores, &cores), 0);
    if (CPU_COUNT(&cores) < 2) GTEST_SKIP() << "on one core nothing is listed ahead";
    for (const std::string folder : {"a", "b", "c"})
        for (const std::string file : {"1.txt", "2.txt"}) temp.write_file("L/" + folder + "/" + folder + file, folder);
    temp.make_folder("R");
    const auto is = [&](const char* folder) {
        struct stat wanted{};
        EXPECT_EQ(::stat(path(std::string("L/") + folder).c_str(), &wanted), 0);
        return [wanted](int fd) {
            struct stat st{};
            return ::fstat(fd, &st) == 0 && st.st_ino == wanted.st_ino;
        };
    };
    os.list_fails = is("b");
    EXPECT_EQ(kind_of(compare()), SyncError::Kind::ReadFailed);
    os.on_open_file = [&](const std::string& name) {
        if (name == "a1.txt") std::ofstream(temp / "L/a/a1.txt", std::ios::app) << " and more";
    };
    EXPECT_EQ(kind_of(compare()), SyncError::Kind::Changed) << "a comes before b";
    os.list_fails = nullptr;
    os.on_open_file = nullptr;

    // c is listed after b and before the walk enters b.
    const auto listing_c = is("c");
    os.on_list = [&](int fd) {
        if (listing_c(fd)) std::ofstream(temp / "L/b/new.txt") << "n";
    };
    EXPECT_EQ(kind_of(compare()), SyncError::Kind::Changed);
    os.on_list = nullptr;
    auto result = compare();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->left_entries.find("b/new.txt"));
    EXPECT_EQ(result->rows.size(), 3u) << "L/a, L/b and L/c are one-sided folders";
}

TEST(ContentDigest, TheSameBytesHowEverTheyAreReadAndAnyChangeTells) {
    TempFolder temp;
    std::string bytes(2 * 65536 + 77, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    core::ContentHasher whole;
    whole.update(data, bytes.size());
    // Read in pieces that straddle the four-word blocks, and through a file.
    for (std::size_t piece : {1u, 7u, 31u, 32u, 33u, 65535u}) {
        core::ContentHasher split;
        for (std::size_t at = 0; at < bytes.size(); at += piece) split.update(data + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(split.finish(), whole.finish()) << piece;
    }
    const auto file = temp.write_file("big", bytes);
    base::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(core::content_digest(fd.get(), bytes.size()), whole.finish().text());
    base::UniqueFd again(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(core::content_digest(again.get(), bytes.size() + 1).error().kind, SyncError::Kind::Changed);

    // Every one-byte change of a small file, and runs of zeros of every
    // length (a shorter file is not a prefix of a longer one), differ.
    std::set<std::string> seen;
    std::size_t made = 0;
    const auto add = [&](std::string_view content) {
        core::ContentHasher hash;
        hash.update(reinterpret_cast<const unsigned char*>(content.data()), content.size());
        seen.insert(hash.finish().text());
        ++made;
    };
    const std::string base_text(100, 'a');
    add(base_text);
    for (std::size_t i = 0; i < base_text.size(); ++i) {
        std::string changed = base_text;
        changed[i] = 'b';
        add(changed);
    }
    for (std::size_t length = 0; length <= 70; ++length) add(std::string(length, '\0'));
    EXPECT_EQ(seen.size(), made);
    EXPECT_EQ(seen.begin()->size(), 32u);
}

// A descriptor-at-a-time walk: builds a chain of `depth` folders named "d",
// with two small files beside each "d" when asked.
int make_chain(const std::string& root, int depth, bool files = false) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        for (const char* name : {"e1.txt", "e2.txt"}) {
            if (!files) break;
            const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file >= 0 && ::write(file, name, 2) != 2) std::abort();
            ::close(file);
        }
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Moves every `piece`-th level of a chain beside `top`, leaving short chains.
void cut_chain(const std::string& top, std::string chain, int depth, int piece) {
    const int top_fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (; depth > piece; depth -= piece) {
        const int fd = make_chain(chain, piece - 1); // only opens: every level exists
        static int cuts = 0;
        const std::string name = "cut-" + std::to_string(cuts++);
        ::renameat(fd, "d", top_fd, name.c_str());
        ::close(fd);
        chain = top + "/" + name;
    }
    ::close(top_fd);
}

TEST_F(FolderCompareTest, ATreeThousandsDeepIsReadUnderALowDescriptorLimit) {
    // Without files, and with files at every level beside the next folder,
    // which sorts first: the walk goes down while those files are still
    // being read, and must not keep descriptors for all of them. The helpers
    // are held at their first file until the walk reaches the bottom.
    constexpr int depth = 2000;
    for (const bool files_at_every_level : {false, true}) {
        SCOPED_TRACE(files_at_every_level);
        stdfs::remove_all(temp / "L");
        stdfs::remove_all(temp / "R");
        temp.make_folder("L");
        temp.make_folder("R");
        for (const char* side : {"L", "R"}) {
            const int bottom = make_chain(path(side), depth, files_at_every_level);
            ASSERT_GE(bottom, 0);
            const int file = ::openat(bottom, "end.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_EQ(::write(file, side, 1), 1);
            ::close(file);
            ::close(bottom);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit low{64, 64};
            if (::setrlimit(RLIMIT_NOFILE, &low) != 0) ::_exit(3);
            std::mutex lock;
            std::condition_variable reached;
            bool at_bottom = false;
            const std::thread::id walk = std::this_thread::get_id();
            const auto release = [&] {
                const std::scoped_lock guard(lock);
                at_bottom = true;
                reached.notify_all();
            };
            os.on_open_file = [&](const std::string& name) {
                if (name == "end.txt") return release();
                std::unique_lock guard(lock);
                if (std::this_thread::get_id() != walk) reached.wait(guard, [&] { return at_bottom; });
            };
            // Out of descriptors the walk fails, and waits for the helpers first.
            os.on_open_failure = release;
            auto result = compare();
            if (!result) ::_exit(result.error().kind == SyncError::Kind::ReadFailed ? 4 : 5);
            std::string end;
            for (int i = 0; i < depth; ++i) end += "d/";
            end += "end.txt";
            const std::size_t entries = depth + 2u + (files_at_every_level ? 2u * depth : 0u);
            // The deepest path sorts first: "d/d/..." comes before "d/e1.txt".
            const bool one_row = result->rows.size() == 1 + (files_at_every_level ? 2u * depth : 0u) &&
                                 std::ranges::count_if(result->rows, [](const SyncRow& row) {
                                     return row.kind != RowKind::Same;
                                 }) == 1 &&
                                 result->rows[0].path == end && result->rows[0].kind == RowKind::Differs &&
                                 result->left_entries.size() == entries;
            ::_exit(one_row ? 0 : 6);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The clean-up holds a descriptor per level: hand it short pieces.
        for (const char* side : {"L", "R"}) cut_chain(path(""), path(side), depth, 200);
    }
}

// Runs `body` in a child process that may hold at most 64 descriptors, and
// gives its exit status (-1 when it did not exit).
int exit_status_with_few_descriptors(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const rlimit low{64, 64};
        ::_exit(::setrlimit(RLIMIT_NOFILE, &low) == 0 ? body() : 3);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(FolderCompareTest, AWideTreeIsReadUnderALowDescriptorLimit) {
    // Hundreds of folders side by side, each empty or with one file: none
    // has files for the helpers, yet each listed ahead of the walk holds a
    // descriptor until the walk enters it, so only a few may be.
    constexpr int width = 300;
    for (const char* side : {"L", "R"})
        for (int i = 0; i < width; ++i) {
            const std::string folder = std::string(side) + "/" + std::to_string(1000 + i);
            if (i % 2 == 0)
                temp.make_folder(folder);
            else
                temp.write_file(folder + "/one.txt", side);
        }
    const int status = exit_status_with_few_descriptors([&] {
        auto result = compare();
        if (!result) return result.error().kind == SyncError::Kind::ReadFailed ? 4 : 5;
        const auto differing = std::ranges::count_if(result->rows, [](const SyncRow& row) {
            return row.kind == RowKind::Differs && row.path.ends_with("/one.txt");
        });
        return differing == width / 2 && result->left_entries.size() == 1 + width + width / 2 ? 0 : 6;
    });
    EXPECT_EQ(status, 0) << "4: out of descriptors, 6: other rows";
}

} // namespace
} // namespace vorna::testing

namespace vorna::core {
namespace {

// Entries come in any order and are kept in byte order of their paths,
// where " " and "!" sort before "/": "a b" and "a!" lie between the folder
// "a" and its contents.
TEST(SyncEntriesUnder, ByteOrderAndTheFolderItselfAndWhatLiesBelowIt) {
    const std::vector<std::string> in_order = {"", "a", "a b", "a!", "a/b", "a/b/c", "ab", "ab/c", "x/y"};
    const std::set<std::string> folders = {"", "a", "a/b", "ab"}; // "x" has no entry of its own
    TreeMap::Builder builder;
    for (std::size_t i = in_order.size(); i-- > 0;) {
        const bool folder = folders.contains(in_order[i]);
        builder.add_at(in_order[i], ScannedItem{.identity = {1, i}, .kind = folder ? ItemKind::Folder : ItemKind::File});
    }
    const TreeMap map = std::move(builder).finish();
    ASSERT_EQ(map.size(), in_order.size());
    for (std::size_t i = 0; i < in_order.size(); ++i) {
        EXPECT_EQ(map.path(i), in_order[i]);
        EXPECT_EQ(map.find(in_order[i]), i);
        EXPECT_EQ(map.entry(i).identity.inode, i);
    }
    EXPECT_EQ(map.find("a/"), std::nullopt);
    EXPECT_EQ(map.find("b"), std::nullopt);
    EXPECT_EQ(map.lower_bound("a/"), 4u);

    using Seen = std::vector<std::pair<std::string, std::size_t>>;
    auto under = [&](std::string_view folder) {
        Seen seen;
        SyncEntryWalk walk = SyncEntryWalk::under(map, folder);
        while (auto found = next_sync_entry_under(walk)) seen.emplace_back(found->first, found->second);
        return seen;
    };
    EXPECT_EQ(under("a"), (Seen{{"", 1}, {"b", 4}, {"b/c", 5}}));
    EXPECT_EQ(under("a/b"), (Seen{{"", 4}, {"c", 5}}));
    EXPECT_TRUE(under("z").empty());
}

} // namespace
} // namespace vorna::core
