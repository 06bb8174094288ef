// Work folders over the real Linux CoreOs in temporary folders.
#include "core/transfer/work_folder.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "core/fs/work_folder.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace stdfs = std::filesystem;
using vorna::testing::RealCoreOs;

// The real system with hooks where a test plays "another process".
class HookedCoreOs : public RealCoreOs {
public:
    std::optional<std::uint32_t> work_folder_mode; // mkdir of the work folder ends with these bits
    bool keeps_no_ownership = false;
    std::function<void(int work)> on_prepare;
    mutable std::function<void()> before_rename;
    bool current_path_unknown = false;

    FsResult<void> mkdir_at(int dir, const char* name, std::uint32_t mode) const override {
        auto made = RealCoreOs::mkdir_at(dir, name, mode);
        if (made && work_folder_mode && is_work_folder_name(name)) ::fchmodat(dir, name, *work_folder_mode, 0);
        return made;
    }
    bool fs_type(int fd) const override { return keeps_no_ownership || RealCoreOs::fs_type(fd); }
    FsResult<void> prepare_work_folder(int parent, int work) const override {
        if (on_prepare) on_prepare(work);
        return RealCoreOs::prepare_work_folder(parent, work);
    }
    FsResult<std::string> path_of_fd(int fd) const override {
        if (current_path_unknown) return os_fail(ENOENT);
        return RealCoreOs::path_of_fd(fd);
    }
    FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                             bool no_replace) const override {
        if (auto hook = std::exchange(before_rename, nullptr)) hook();
        return RealCoreOs::rename_at(from_dir, from, to_dir, to, no_replace);
    }
};

class WorkFolderTest : public vorna::testing::TempFolderTest {
protected:
    std::string target = temp.make_folder("target").string();

    FsResult<WorkFolder> make() const {
        auto handle = DirHandle::open(os, target);
        EXPECT_TRUE(handle);
        return WorkFolder::create_in(*handle);
    }
    std::vector<std::string> names_in(const stdfs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string work_path(const WorkFolder& work) const { return target + "/" + work.name(); }
    static void write(int fd, std::string_view text) { ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size())); }

    HookedCoreOs os;
};

TEST_F(WorkFolderTest, BuildsPrivatelyAndRemovesOnlyWhatItMade) {
    std::string kept_path;
    {
        auto work = make();
        ASSERT_TRUE(work) << work.error().display_text();
        EXPECT_TRUE(is_work_folder_name(work->name()));
        EXPECT_EQ(work->name().size(), 44u);
        struct stat st{};
        ASSERT_EQ(::lstat(work_path(*work).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        ASSERT_TRUE(work->create_dir("root"));
        EXPECT_EQ(*work->create_dirs("root/a/b"), 2u);
        auto fd = work->create_file("root/a/b/file.txt");
        ASSERT_TRUE(fd);
        write(fd->get(), "hello");
        EXPECT_EQ(work->create_file("root/a/b/file.txt").error().kind, ErrorKind::AlreadyExists);
        EXPECT_TRUE(work->contains("root/a/b/file.txt"));
        EXPECT_FALSE(work->contains(std::string("ro\0ot", 5)));
        EXPECT_EQ(work->create_dir(std::string("a\0b", 3)).error().text_row, text::path_has_nul);
        auto read = work->open_file("root/a/b/file.txt");
        ASSERT_TRUE(read);
        char buffer[8] = {};
        EXPECT_EQ(::read(read->get(), buffer, sizeof buffer), 5);

        // A folder made read-only by whoever filled it is still emptied.
        ::chmod((work_path(*work) + "/root/a").c_str(), 0500);
        // Moved in by rename, not created here: it stays, and so does the work folder.
        temp.write_file("target/outsider", "x");
        kept_path = work_path(*work);
        ASSERT_EQ(::rename((target + "/outsider").c_str(), (kept_path + "/outsider").c_str()), 0);
    }
    EXPECT_EQ(names_in(kept_path), std::vector<std::string>{"outsider"});

    auto work = make();
    ASSERT_TRUE(work);
    const std::string gone = work_path(*work);
    ASSERT_TRUE(work->create_file("data"));
    { WorkFolder moved = std::move(*work); }
    EXPECT_FALSE(stdfs::exists(gone)) << "the end removes an emptied work folder";
}

TEST_F(WorkFolderTest, CreateDirsCountsNewFoldersAndRefusesFilesInTheWay) {
    auto work = make();
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->create_dir("a"));
    EXPECT_EQ(*work->create_dirs("a/b/c"), 2u);
    EXPECT_EQ(*work->create_dirs("a/b/c"), 0u);
    std::vector<std::string> recorded;
    for (const auto& item : work->created()) recorded.push_back(item.name);
    EXPECT_EQ(recorded, (std::vector<std::string>{"a", "a/b", "a/b/c"}));

    ASSERT_TRUE(work->create_file("a/file"));
    for (const char* path : {"a/file", "a/file/x/y"})
        EXPECT_EQ(work->create_dirs(path).error().text_row, text::file_in_the_way) << path;
}

TEST_F(WorkFolderTest, NamesThatCouldReachOutsideAreRefusedBeforeAnythingIsMade) {
    auto work = make();
    ASSERT_TRUE(work);
    const std::string outside = temp.make_folder("outside").string();
    const std::vector<std::string> names = {"..", ".", "/", "", "../escaped", "a/../../escaped", outside + "/escaped",
                                            "a//b", "a/", "./a"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(work->create_file(name).error().text_row, text::unusable_name);
        EXPECT_EQ(work->create_dir(name).error().text_row, text::unusable_name);
        EXPECT_EQ(work->create_dirs(name).error().text_row, text::unusable_name);
    }
    EXPECT_TRUE(work->created().empty());
    EXPECT_TRUE(names_in(outside).empty());
    EXPECT_EQ(names_in(target), std::vector<std::string>{work->name()});
    EXPECT_EQ(work->publish_as("x", "..").error().text_row, text::unusable_name);
}

// A folder inside swapped for a link to a folder outside (as another
// process may do while an extraction runs): no operation that takes a path
// inside goes through it, so nothing is made, read, moved or changed outside.
TEST_F(WorkFolderTest, AFolderInsideSwappedForALinkLeadsNowhere) {
    const stdfs::path outside = temp.make_folder("outside");
    temp.make_folder("outside/d10");
    temp.write_file("outside/secret", "theirs");
    auto work = make();
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->create_dirs("root/pkg/d10"));
    ASSERT_EQ(::rename((work_path(*work) + "/root/pkg").c_str(), (temp / "moved-pkg").c_str()), 0);
    stdfs::create_directory_symlink(outside, work_path(*work) + "/root/pkg");

    const std::pair<const char*, std::function<bool()>> writers[] = {
        {"create_file", [&] { return work->create_file("root/pkg/d10/f16.bin").has_value(); }},
        {"create_dirs", [&] { return work->create_dirs("root/pkg/d10/deeper").has_value(); }},
        {"create_dir", [&] { return work->create_dir("root/pkg/made").has_value(); }},
        {"open_file", [&] { return work->open_file("root/pkg/secret").has_value(); }},
        {"contains", [&] { return work->contains("root/pkg/secret"); }},
        {"publish_unique", [&] { return work->publish_unique("root/pkg/secret", "published").has_value(); }},
        {"publish_as", [&] { return work->publish_as("root/pkg/d10", "published").has_value(); }},
    };
    for (const auto& [name, write] : writers) EXPECT_FALSE(write()) << name;
    EXPECT_EQ(names_in(outside), (std::vector<std::string>{"d10", "secret"}));
    EXPECT_TRUE(names_in(outside / "d10").empty());
    EXPECT_EQ(vorna::testing::read_file(outside / "secret"), "theirs");
    EXPECT_EQ(names_in(target), std::vector<std::string>{work->name()});
}

TEST_F(WorkFolderTest, ReplacedFolderInsideIsLeftAlone) {
    std::string kept;
    {
        auto work = make();
        ASSERT_TRUE(work);
        kept = work_path(*work);
        ASSERT_TRUE(work->create_dir("d"));
        ASSERT_TRUE(work->create_file("d/mine"));
        // Someone swaps the recorded folder for another of the same name.
        ASSERT_EQ(::rename((kept + "/d").c_str(), (temp / "old-d").c_str()), 0);
        temp.write_file("target/" + work->name() + "/d/mine", "theirs");
    }
    EXPECT_EQ(vorna::testing::read_file(stdfs::path(kept) / "d" / "mine"), "theirs");
    EXPECT_EQ(names_in(temp / "old-d"), std::vector<std::string>{"mine"}) << "outside the work folder: untouched";
}

TEST_F(WorkFolderTest, NewFolderMustBePrivateUnlessTheFileSystemKeepsNoOwnership) {
    os.work_folder_mode = 0755;
    auto refused = make();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text_row, text::work_folder_changed);
    EXPECT_TRUE(names_in(target).empty()) << "the rejected folder is removed";

    os.keeps_no_ownership = true;
    os.work_folder_mode = 0777;
    EXPECT_TRUE(make());

    // Something planted while it was prepared: refused, and what is not ours stays.
    os.keeps_no_ownership = false;
    os.work_folder_mode.reset();
    os.on_prepare = [](int work) { ::close(::openat(work, "planted", O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); };
    auto planted = make();
    ASSERT_FALSE(planted);
    EXPECT_EQ(planted.error().text_row, text::work_folder_changed);
    ASSERT_EQ(names_in(target).size(), 1u);
    EXPECT_EQ(names_in(stdfs::path(target) / names_in(target)[0]), std::vector<std::string>{"planted"});
}

TEST_F(WorkFolderTest, PublishUniqueTakesTheFirstFreeNumberedName) {
    temp.write_file("target/report.txt", "");
    temp.write_file("target/report (2).txt", "");
    struct Case {
        std::string wanted, expected;
    };
    const Case cases[] = {{"report.txt", "report (3).txt"}, {"new.txt", "new.txt"}, {".hidden", ".hidden (2)"},
                          {"name.", "name. (2)"}, {"a.tar.gz", "a.tar (2).gz"}};
    temp.write_file("target/.hidden", "");
    temp.write_file("target/name.", "");
    temp.write_file("target/a.tar.gz", "");
    for (const Case& c : cases) {
        auto work = make();
        ASSERT_TRUE(work);
        ASSERT_TRUE(work->create_file("data"));
        auto published = work->publish_unique("data", c.wanted);
        ASSERT_TRUE(published) << published.error().display_text();
        EXPECT_EQ(published->name, c.expected);
        EXPECT_EQ(published->path, target + "/" + c.expected);
        EXPECT_TRUE(work->created().empty()) << "published items are no longer the work folder's";
    }
    EXPECT_TRUE(stdfs::exists(temp / "target" / "new.txt")) << "the end leaves published items alone";

    auto work = make();
    ASSERT_TRUE(work);
    for (const char* bad : {"", "a/b"})
        EXPECT_EQ(work->publish_unique("data", bad).error().text_row, text::unusable_name);
    EXPECT_EQ(work->publish_unique("data", std::string("a\0b", 3)).error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(work->publish_unique("missing", "x").error().kind, ErrorKind::NotFound);
}

TEST_F(WorkFolderTest, PublishUniqueMovesOnWhenAnotherProcessTakesTheName) {
    auto work = make();
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->create_file("data"));
    os.before_rename = [&] { temp.write_file("target/doc.txt", "theirs"); };
    auto published = work->publish_unique("data", "doc.txt");
    ASSERT_TRUE(published);
    EXPECT_EQ(published->name, "doc (2).txt");
    EXPECT_EQ(vorna::testing::read_file(temp / "target" / "doc.txt"), "theirs");
}

TEST_F(WorkFolderTest, PublishAsNeverReplaces) {
    temp.write_file("target/taken", "theirs");
    std::string kept;
    {
        auto work = make();
        ASSERT_TRUE(work);
        kept = work_path(*work);
        ASSERT_TRUE(work->create_file("data"));
        EXPECT_EQ(work->publish_as("data", "taken").error().kind, ErrorKind::AlreadyExists);
        EXPECT_TRUE(work->contains("data"));
        ASSERT_TRUE(work->create_file("other"));
        auto published = work->publish_as("other", "free");
        ASSERT_TRUE(published);
        EXPECT_EQ(published->path, target + "/free");
    }
    EXPECT_EQ(vorna::testing::read_file(temp / "target" / "taken"), "theirs");
    EXPECT_FALSE(stdfs::exists(kept)) << "the unpublished item went with the work folder";
    EXPECT_TRUE(stdfs::exists(temp / "target" / "free"));
}

TEST_F(WorkFolderTest, PublishedItemIsFoundAfterTheTargetMovedAndReportedAsDoneWhenReplaced) {
    auto work = make();
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->create_file("one"));
    ASSERT_TRUE(work->create_file("two"));
    auto fd = work->create_file("three");
    ASSERT_TRUE(fd);
    struct stat st{};
    ASSERT_EQ(::fstat(fd->get(), &st), 0);
    const FileIdentity three{st.st_dev, st.st_ino};
    EXPECT_EQ(*work->item_path("three", three), work_path(*work) + "/three");
    EXPECT_EQ(work->item_path("one", three).error().text_row, text::work_folder_unconfirmed);

    stdfs::rename(temp / "target", temp / "renamed");
    auto found = work->publish_unique("one", "one");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, (temp / "renamed" / "one").string());
    EXPECT_EQ(work->item_path("three", three).error().text_row, text::work_folder_unconfirmed);

    // A new folder now has the old name and the moved one cannot be found:
    // the item is published all the same, in the folder the work folder lives
    // in, and only its path is unknown.
    temp.make_folder("target");
    os.current_path_unknown = true;
    auto unconfirmed = work->publish_unique("two", "two");
    ASSERT_TRUE(unconfirmed) << "publishing succeeded and must be reported as such";
    EXPECT_EQ(unconfirmed->name, "two");
    EXPECT_FALSE(unconfirmed->path);
    ASSERT_TRUE(unconfirmed->unconfirmed_location);
    EXPECT_EQ(unconfirmed->unconfirmed_location->message,
              "결과 'two'은(는) 만들었지만 대상 폴더가 옮겨지거나 바뀌어 위치를 확인하지 못했습니다.");
    EXPECT_TRUE(stdfs::exists(temp / "renamed" / "two"));
    EXPECT_FALSE(stdfs::exists(temp / "target" / "two"));
}

TEST_F(WorkFolderTest, DirHandleReachesTheWorkFolder) {
    auto work = make();
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->create_file("x"));
    auto handle = work->dir_handle();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->path(), work_path(*work));
    EXPECT_EQ(handle->identity(), work->work_identity());
    EXPECT_TRUE(handle->child_metadata("x"));
}

} // namespace
} // namespace vorna::core
