#include "core/explorer_util/archive_task.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/text/ui_text.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Kind = ArchiveError::Kind;

class ArchiveTaskRun : public vorna::testing::TempFolderTest {
protected:
    std::expected<ArchiveOutcome, ArchiveError> run(ArchiveTask::Compress task) { return run_task({task}); }
    std::expected<ArchiveOutcome, ArchiveError> run(ArchiveTask::Extract task) { return run_task({task}); }
    std::expected<ArchiveOutcome, ArchiveError> run(ArchiveTask::ExtractHere task) { return run_task({task}); }
    std::expected<ArchiveOutcome, ArchiveError> run(ArchiveTask::ExtractEntry task) { return run_task({task}); }

    std::expected<ArchiveOutcome, ArchiveError> run_task(const ArchiveTask& task) {
        return run_archive_task(files, task, cancel, [](const ProgressReport&) {}, journal);
    }

    // Every task that ended, whatever its result, took its work folder and
    // that folder's journal record with it.
    void TearDown() override {
        EXPECT_EQ(journal->load_records().records.size(), 0u);
        for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-")) << entry.path();
    }

    void pack(std::vector<std::string> argv) {
        const auto result = vorna::testing::run_child(argv, {.working_folder = (temp / "tree").string()});
        ASSERT_EQ(result.exit_code, 0) << argv[0] << result.err;
    }
    std::string at(std::string_view name) const { return (temp / name).string(); }

    vorna::testing::RealCoreOs os;
    vorna::testing::HookedFileSystem files{os};
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<JournalStore> journal = std::make_shared<JournalStore>((temp / "journal").string());
};

TEST_F(ArchiveTaskRun, CompressThenExtractRoundTrip) {
    temp.write_file("tree/Photos/1.jpg", "one");
    temp.write_file("tree/Photos/sub/2.jpg", "two");
    temp.make_folder("out");
    // The nested item is dropped: it is inside the chosen folder already.
    auto compressed = run(ArchiveTask::Compress{.items = {at("tree/Photos"), at("tree/Photos/sub/2.jpg")},
                                                .destination = at("out"),
                                                .name = "  "});
    ASSERT_TRUE(compressed);
    EXPECT_EQ(*compressed, archive_outcome(at("out/Photos.zip"), 0, at("out")));

    // Extract into a folder that holds Photos already numbers the folder;
    // "extract here" places the single folder itself, numbered the same way.
    temp.make_folder("out/Photos");
    auto extracted = run(ArchiveTask::Extract{.archive = at("out/Photos.zip"), .destination = at("out"), .password = {}});
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->select, std::vector<std::string>{at("out/Photos (2)")});
    EXPECT_EQ(vorna::testing::read_file(temp / "out/Photos (2)/Photos/sub/2.jpg"), "two");
    auto here = run(ArchiveTask::ExtractHere{.archive = at("out/Photos.zip"), .password = {}});
    ASSERT_TRUE(here);
    EXPECT_EQ(*here, archive_outcome(at("out/Photos (3)"), 0, at("out")));
    EXPECT_EQ(vorna::testing::read_file(temp / "out/Photos (3)/1.jpg"), "one");

    auto entry = run(ArchiveTask::ExtractEntry{
        .archive = at("out/Photos.zip"), .entry = "Photos/sub/2.jpg", .destination = at("out"), .password = {}});
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, archive_outcome(at("out/2.jpg"), 0, at("out")));
}

TEST_F(ArchiveTaskRun, ExtractHereOfATarGz) {
    const std::int64_t time = 1500000000;
    temp.write_file("tree/report.txt", "report");
    temp.write_file("tree/notes.txt", "notes");
    const timespec times[2] = {{.tv_sec = time, .tv_nsec = 0}, {.tv_sec = time, .tv_nsec = 0}};
    ::utimensat(AT_FDCWD, (temp / "tree/report.txt").c_str(), times, 0);
    temp.make_folder("one");
    temp.make_folder("two");
    pack({"tar", "-czf", at("one/report.tar.gz"), "report.txt"});
    pack({"tar", "-czf", at("two/report.tar.gz"), "report.txt", "notes.txt"});

    auto single = run(ArchiveTask::ExtractHere{.archive = at("one/report.tar.gz"), .password = {}});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->select, std::vector<std::string>{at("one/report.txt")});
    struct stat st{};
    ::stat((temp / "one/report.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtime, time); // extraction keeps the members' times

    auto two = run(ArchiveTask::ExtractHere{.archive = at("two/report.tar.gz"), .password = {}});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->select, std::vector<std::string>{at("two/report")});

    EXPECT_EQ(run(ArchiveTask::ExtractHere{.archive = "report.tar.gz", .password = {}}),
              std::unexpected(ArchiveError::of(Kind::NotFound)));
}

TEST_F(ArchiveTaskRun, SkippedMembersBecomeTheWarning) {
    temp.write_file("tree/ok.txt", "ok");
    fs::create_symlink("/", temp / "tree/to-root");
    pack({"zip", "-qy", at("mixed.zip"), "ok.txt", "to-root"});
    auto outcome = run(ArchiveTask::Extract{.archive = at("mixed.zip"), .destination = at("tree"), .password = {}});
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->warnings.size(), 1u);
    EXPECT_EQ(outcome->warnings[0].render(UiLanguage::English), "1 unsafe path or link was skipped.");
    EXPECT_EQ(fs::symlink_status(temp / "tree/mixed/to-root").type(), fs::file_type::not_found);
}

} // namespace
} // namespace vorna::core
