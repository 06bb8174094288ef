#include "core/transfers/zip_creation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/archive/zip_archive.h"
#include "core/text/ui_text.h"
#include "testing/archive_tree.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Kind = ArchiveError::Kind;
using vorna::testing::run_child;

void set_mtime(const fs::path& path, std::int64_t seconds) {
    const timespec times[2] = {{.tv_sec = seconds, .tv_nsec = 0}, {.tv_sec = seconds, .tv_nsec = 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Every item below a folder as "name" -> (size or -1 for folders, content,
// modification time); links are listed as "link".
struct Seen {
    std::int64_t size;
    std::string content;
    std::int64_t modified;
    bool operator==(const Seen&) const = default;
};
std::map<std::string, Seen> unpacked_tree(const fs::path& root) {
    std::map<std::string, Seen> seen;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st{};
        ::lstat(entry.path().c_str(), &st);
        const std::string name = fs::relative(entry.path(), root).string();
        if (S_ISLNK(st.st_mode)) seen[name] = {-2, "link", 0};
        else if (S_ISDIR(st.st_mode)) seen[name] = {-1, "", st.st_mtime};
        else seen[name] = {st.st_size, vorna::testing::read_file(entry.path()), st.st_mtime};
    }
    return seen;
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

class ZipCreation : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { fs::create_directory(dest()); }
    fs::path dest() const { return temp / "dest"; }

    std::expected<std::string, ArchiveError> compress(const std::vector<std::string>& items,
                                                      std::optional<std::string> name = std::nullopt,
                                                      const ProgressSink& progress = {}) {
        return create_zip_archive(os, dest().string(), items, name, cancel, progress);
    }

    vorna::testing::RealCoreOs os;
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
};

// The tree read back through unzip matches the items in names, sizes,
// contents and times (to the 2 seconds a ZIP time keeps); links are left out.
TEST_F(ZipCreation, NonAsciiTreeReadsBackIdenticalThroughUnzip) {
    const std::int64_t time = 1700000000;
    std::map<std::string, std::string> files = {{"사진/여름 바다.txt", "파도\n"},
                                                {"사진/深い/データ.bin", archive_test::spread_bytes(400000)},
                                                {"사진/Ünïcødé é.md", ""},
                                                {"사진/빈 폴더/", ""},
                                                {"메모.txt", "하나"}};
    for (const auto& [path, content] : files) {
        if (path.ends_with('/')) temp.make_folder("src/" + path);
        else temp.write_file("src/" + path, content);
    }
    fs::create_symlink("/etc", temp / "src/사진/to-etc");
    for (const auto& entry : fs::recursive_directory_iterator(temp / "src"))
        if (!entry.is_symlink()) set_mtime(entry.path(), time + 1); // odd: kept as the even second below

    auto made = compress({(temp / "src/사진").string(), (temp / "src/메모.txt").string()}, "  여름 ");
    ASSERT_TRUE(made) << made.error().message(UiLanguage::English);
    EXPECT_EQ(*made, (dest() / "여름.zip").string());
    EXPECT_EQ(folder_names(dest()), std::vector<std::string>{"여름.zip"});

    for (const std::vector<std::string>& check : {std::vector<std::string>{"unzip", "-tqq", *made},
                                                  std::vector<std::string>{"7zz", "t", "-bd", *made}}) {
        const auto result = run_child(check);
        EXPECT_EQ(result.exit_code, 0) << check[0] << result.out << result.err;
    }
    const auto unzipped = run_child({"unzip", "-qq", *made, "-d", (temp / "out").string()});
    ASSERT_EQ(unzipped.exit_code, 0) << unzipped.err;

    fs::remove(temp / "src/사진/to-etc");
    auto expected = unpacked_tree(temp / "src");
    for (auto& [name, seen] : expected) seen.modified = time;
    EXPECT_EQ(unpacked_tree(temp / "out"), expected);
}

TEST_F(ZipCreation, MemberOrderNamesTimesAndModes) {
    for (const char* name : {"folder/b", "folder/B", "folder/a", "one/x", "two/x", "two/x (2)"})
        temp.write_file(name, name);
    fs::permissions(temp / "folder/a", fs::perms(0600));
    set_mtime(temp / "folder/a", 157766400); // 1975
    auto made = compress({(temp / "folder").string(), (temp / "one/x").string(), (temp / "two/x").string(),
                          (temp / "two/x (2)").string()});
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, (dest() / (std::string(ui_text(UiLanguage::Korean, 585)) + ".zip")).string());

    auto zip = open_zip_archive(*made);
    ASSERT_TRUE(zip);
    std::vector<std::string> names;
    for (const ZipMember& m : zip->members) names.push_back(m.name);
    // Byte order inside a folder; a taken top-level name gets the first free number.
    EXPECT_EQ(names, (std::vector<std::string>{"folder/", "folder/B", "folder/a", "folder/b", "x", "x (2)",
                                               "x (2) (2)"}));
    EXPECT_EQ(zip->members[2].modified.date, 0x21); // 1980-01-01
    EXPECT_EQ(zip->members[2].modified.time, 0);
    EXPECT_EQ(zip->members[2].external_attributes >> 16, 0100600u);
    EXPECT_EQ(zip->members[0].external_attributes >> 16 & 0170000, 040000u);
}

// Names that are not UTF-8 go in as their bytes, without the UTF-8 flag, so
// two names that differ only there stay two members and the archive reads.
TEST_F(ZipCreation, NamesThatAreNotUtf8KeepTheirBytes) {
    temp.write_file("d/a\xE9.txt", "e9");
    temp.write_file("d/a\xE8.txt", "e8");
    temp.write_file("\xFF.bin", "ff");
    auto made = compress({(temp / "d").string(), (temp / "\xFF.bin").string()}, "raw");
    ASSERT_TRUE(made) << made.error().message(UiLanguage::English);
    auto zip = open_zip_archive(*made);
    ASSERT_TRUE(zip);
    std::vector<std::pair<std::string, bool>> members;
    for (const ZipMember& m : zip->members) members.emplace_back(m.raw_name, (m.flags & (1u << 11)) != 0);
    EXPECT_EQ(members, (std::vector<std::pair<std::string, bool>>{
                           {"d/", true}, {"d/a\xE8.txt", false}, {"d/a\xE9.txt", false}, {"\xFF.bin", false}}));
    const auto tested = run_child({"unzip", "-tqq", *made});
    EXPECT_EQ(tested.exit_code, 0) << tested.out << tested.err;
}

TEST_F(ZipCreation, ArchiveNames) {
    temp.write_file("report.txt", "r");
    temp.write_file("other.txt", "o");
    const std::string report = (temp / "report.txt").string();
    const std::string other = (temp / "other.txt").string();
    const std::string fallback = std::string(ui_text(UiLanguage::Korean, 585)) + ".zip";
    struct Case {
        std::vector<std::string> items;
        std::optional<std::string> name;
        std::string file; // empty: InvalidName
    };
    const Case cases[] = {
        {{report}, std::nullopt, "report.txt.zip"},
        {{report, other}, std::nullopt, fallback},
        {{report}, " \t ", "report.txt (2).zip"}, // blank: the default name, numbered
        {{report}, "backup.zip", "backup.zip.zip"},
        {{report}, "backup.zip", "backup.zip (2).zip"}, // taken by the case before
        {{report}, "a/b", ""},
        {{report}, "a\\b", ""},
    };
    for (const Case& c : cases) {
        auto made = compress(c.items, c.name);
        if (c.file.empty()) EXPECT_EQ(made, std::unexpected(ArchiveError::of(Kind::InvalidName)));
        else EXPECT_EQ(made, (dest() / c.file).string());
    }
}

TEST_F(ZipCreation, NothingToPlanOrUnnamedItemsFail) {
    fs::create_symlink("/etc", temp / "link");
    fs::create_directory(temp / "empty-parent");
    const std::pair<std::vector<std::string>, ArchiveError> cases[] = {
        {{}, ArchiveError::of(Kind::NothingToCompress)},
        {{(temp / "link").string()}, ArchiveError::of(Kind::NothingToCompress)},
        {{"/"}, ArchiveError::of(Kind::NotFound)},
        {{(temp / "empty-parent/..").string()}, ArchiveError::of(Kind::NotFound)},
        {{(temp / "missing").string()}, ArchiveError::of(Kind::NotFound)},
    };
    for (const auto& [items, error] : cases) EXPECT_EQ(compress(items, "n"), std::unexpected(error));
    EXPECT_TRUE(folder_names(dest()).empty());
}

// An item changed after planning, seen at the first progress report (the
// work folder exists, nothing is written yet), fails with nothing published.
TEST_F(ZipCreation, ItemChangedBetweenPlanAndWriteFailsWithNothingPublished) {
    struct Case {
        const char* what;
        std::function<void(const vorna::testing::TempFolder&)> change;
        Kind kind;
    };
    const Case cases[] = {
        {"file replaced by a file of the same name",
         [](const auto& t) {
             t.write_file("other", "other");
             fs::rename(t / "other", t / "src/dir/file.txt");
         },
         Kind::SourceChanged},
        {"file deleted", [](const auto& t) { fs::remove(t / "src/dir/file.txt"); }, Kind::NotFound},
        {"file replaced by a link to itself elsewhere",
         [](const auto& t) {
             fs::rename(t / "src/dir/file.txt", t / "moved.txt");
             fs::create_symlink(t / "moved.txt", t / "src/dir/file.txt");
         },
         Kind::SourceChanged},
        {"folder replaced by a file",
         [](const auto& t) {
             fs::remove_all(t / "src/dir");
             t.write_file("src/dir", "now a file");
         },
         Kind::SourceChanged},
        {"file replaced by a FIFO",
         [](const auto& t) {
             fs::remove(t / "src/dir/file.txt");
             ASSERT_EQ(::mkfifo((t / "src/dir/file.txt").c_str(), 0600), 0);
         },
         Kind::SourceChanged},
    };
    for (const Case& c : cases) {
        fs::remove_all(temp / "src");
        fs::remove_all(temp / "moved.txt");
        temp.write_file("src/dir/file.txt", "planned");
        bool changed = false;
        auto made = compress({(temp / "src").string()}, "n", [&](const ProgressReport&) {
            if (!std::exchange(changed, true)) c.change(temp);
        });
        EXPECT_EQ(made, std::unexpected(ArchiveError::of(c.kind))) << c.what;
        EXPECT_TRUE(folder_names(dest()).empty()) << c.what;
    }
}

TEST_F(ZipCreation, CancelWhileWritingOrAfterTheLastMemberLeavesNoArchive) {
    temp.write_file("src/big.bin", archive_test::spread_bytes(600000));
    temp.write_file("src/small.txt", "s");
    // Cancelled at the second piece of the big file, and at the very last report.
    for (const std::uint64_t stop_at : {std::uint64_t{131072 * 2}, std::uint64_t{600001}}) {
        cancel->store(false);
        auto made = compress({(temp / "src").string()}, "n", [&](const ProgressReport& report) {
            if (report.done >= stop_at) cancel->store(true);
        });
        EXPECT_EQ(made, std::unexpected(ArchiveError::of(Kind::Cancelled))) << stop_at;
        EXPECT_TRUE(folder_names(dest()).empty()) << stop_at;
    }
}

TEST_F(ZipCreation, ProgressCountsEveryPieceAgainstThePlannedTotal) {
    temp.write_file("src/a", archive_test::spread_bytes(300000));
    temp.write_file("src/b", "bb");
    std::vector<ProgressReport> reports;
    ASSERT_TRUE(compress({(temp / "src").string()}, "n", [&](const ProgressReport& r) { reports.push_back(r); }));
    EXPECT_EQ(reports, (std::vector<ProgressReport>{{"", 0, 300002},
                                                    {"src/a", 131072, 300002},
                                                    {"src/a", 262144, 300002},
                                                    {"src/a", 300000, 300002},
                                                    {"src/b", 300002, 300002}}));
}

// A sparse file past 4 GiB needs ZIP64 sizes. Costs one Deflate pass over
// 4 GiB of zeros here and one inflate pass in each peer.
TEST_F(ZipCreation, FilePastFourGibIsStoredWithZip64) {
    const fs::path big = temp / "src/big.img";
    temp.write_file("src/big.img", "");
    temp.write_file("src/z-after.txt", "after");
    ASSERT_EQ(::truncate(big.c_str(), (std::int64_t{4} << 30) + 4096), 0);
    auto made = compress({(temp / "src").string()}, "big");
    ASSERT_TRUE(made) << made.error().message(UiLanguage::English);
    // Both peers inflate the 4 GiB at once, each in its own process.
    std::vector<std::pair<std::string, vorna::testing::RunningChild>> checks;
    for (const std::vector<std::string>& check : {std::vector<std::string>{"/usr/bin/unzip", "-tqq", *made},
                                                  std::vector<std::string>{"/usr/bin/7zz", "t", "-bd", *made}}) {
        const std::string tool = fs::path(check[0]).filename();
        checks.emplace_back(tool, vorna::testing::RunningChild::start(check, {}, (temp / tool).string()));
    }
    for (auto& [tool, child] : checks) {
        const auto result = child.wait(std::chrono::minutes(5));
        EXPECT_EQ(result.exit_code, 0) << tool << vorna::testing::read_file(temp / tool);
    }
    auto zip = open_zip_archive(*made);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->members.size(), 3u);
    EXPECT_EQ(zip->members[1].size, (std::uint64_t{4} << 30) + 4096);
    EXPECT_GT(zip->members[2].local_header_offset, 0u);
}

} // namespace
} // namespace vorna::core
