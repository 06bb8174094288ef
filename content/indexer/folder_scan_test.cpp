// Folder scans over real trees and a real index: what is stored, updated and
// removed, the batches and progress events, and the roots that must not be
// scanned.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "content/indexer/root_records.h"
#include "content/indexer/scan_walk.h"
#include "testing/indexer_tree.h"

namespace vorna::content {
namespace {

namespace fs = std::filesystem;
using Tree = testing::IndexerTreeTest;

std::string name(int i) { return "doc" + std::to_string(100 + i) + ".txt"; }

// Tests often run as root, who reads every folder whatever its mode. While
// this lives, the calling thread (the one that walks) runs without the two
// capabilities that allow that; they stay permitted and come back after.
class FolderModesApply {
public:
    FolderModesApply() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FolderModesApply() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

TEST_F(Tree, NextScanStoresExactlyTheEditsDeletionsAndAdditions) {
    for (int i = 0; i < 30; ++i) write("sub/" + name(i), "first version " + std::to_string(i));
    auto first = scan();
    ASSERT_TRUE(first) << first.error().display_text();
    EXPECT_EQ(first->added, 30u);
    EXPECT_TRUE(first->whole_root);
    const auto before = stored();
    ASSERT_EQ(before.size(), 30u);

    for (int i = 0; i < 10; ++i) write("sub/" + name(i), "second version " + std::to_string(i));
    for (int i = 10; i < 15; ++i) fs::remove(fs::path(root) / "sub" / name(i));
    for (int i = 30; i < 35; ++i) write("new/" + name(i), "added " + std::to_string(i));
    // Same size, a time one millisecond later: changed, with no tolerance.
    set_time(root + "/sub/" + name(20), 1'700'000'000, 1'000'000);
    set_time(root + "/sub/" + name(20), 1'700'000'000, 2'000'000);
    ASSERT_TRUE(scan());  // the first time stamp goes in
    set_time(root + "/sub/" + name(20), 1'700'000'000, 3'000'000);
    reads = 0;
    auto second = scan();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->updated, 1u);
    EXPECT_EQ(second->unchanged, 29u);
    EXPECT_EQ(reads.load(), 1);

    const auto after = stored();
    EXPECT_EQ(after.size(), 30u);
    for (int i = 10; i < 15; ++i) EXPECT_FALSE(after.contains("sub/" + name(i)));
    for (int i = 30; i < 35; ++i) EXPECT_EQ(text_of("new/" + name(i)), "added " + std::to_string(i));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(text_of("sub/" + name(i)), "second version " + std::to_string(i));
    EXPECT_EQ(after.at("sub/" + name(20)).modified, 1'700'000'000.003);
}

TEST_F(Tree, EditsAddsAndDeletesAreCountedInOneScan) {
    for (int i = 0; i < 20; ++i) write(name(i), "v1 " + std::to_string(i));
    ASSERT_TRUE(scan());
    for (int i = 0; i < 10; ++i) write(name(i), "v2, longer " + std::to_string(i));
    for (int i = 10; i < 15; ++i) fs::remove(fs::path(root) / name(i));
    for (int i = 20; i < 25; ++i) write(name(i), "new " + std::to_string(i));
    auto report = scan();
    ASSERT_TRUE(report);
    EXPECT_EQ((std::array{report->added, report->updated, report->removed, report->unchanged}),
              (std::array<std::uint64_t, 4>{5, 10, 5, 5}));
}

TEST_F(Tree, HundredFilesGoInBatchesOf48WithProgressAfterEach) {
    for (int i = 0; i < 100; ++i) write(name(i), "text " + std::to_string(i));
    auto report = scan();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->added, 100u);
    // The walk visits in name order, so the last batch ends with the last name.
    const std::vector<ScanProgress> expected{
        {ScanProgress::Finding{48, 48, 48}},  {ScanProgress::Finding{96, 96, 96}},
        {ScanProgress::Indexing{100, 0}},     {ScanProgress::Current{name(99), 100, 100}},
        {ScanProgress::Done{*report}},
    };
    EXPECT_EQ(events, expected);
}

// Embeds a text as its length. Its first call, made as the first batch is
// stored, notes how many files had been read by then; where told to, it
// first waits (boundedly) for a read of the next batch.
class ReadCountingEmbedder final : public Embedder {
public:
    ReadCountingEmbedder(const std::atomic<int>& reads, int wait_for) : reads_(reads), wait_for_(wait_for) {}
    bool supports_media() const override { return false; }
    std::expected<std::vector<float>, std::string> embed_media(MediaInputKind, std::string_view) const override {
        return std::unexpected("no media");
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const override {
        std::unique_lock lock(mutex);
        if (reads_at_first < 0) {
            read.wait_for(lock, std::chrono::seconds(20), [&] { return reads_.load() >= wait_for_; });
            reads_at_first = reads_.load();
        }
        return std::vector<float>{static_cast<float>(text.size())};
    }
    void note_read() const {
        const std::lock_guard lock(mutex);
        read.notify_all();
    }
    mutable int reads_at_first = -1;

private:
    const std::atomic<int>& reads_;
    int wait_for_;
    mutable std::mutex mutex;
    mutable std::condition_variable read;
};

TEST_F(Tree, TheNextBatchIsReadWhileTheOneBeforeIsStoredUnlessBatchesPause) {
    struct Case {
        std::string folder;
        std::chrono::nanoseconds pause;
        int reads_at_first_store; // 49: the next batch's first file was read
    };
    for (const Case& c : {Case{"overlapping", std::chrono::nanoseconds(0), 49},
                          Case{"in turn", std::chrono::nanoseconds(1), 48}}) {
        SCOPED_TRACE(c.folder);
        for (int i = 0; i < 100; ++i) write(c.folder + "/" + name(i), "text " + std::to_string(i));
        const auto embedder = std::make_shared<ReadCountingEmbedder>(reads, c.reads_at_first_store);
        context.embedder = embedder;
        on_read = [&embedder](int) { embedder->note_read(); };
        options = {.workers = 1, .pause = c.pause};
        reads = 0;
        auto report = scan(root + "/" + c.folder);
        ASSERT_TRUE(report) << report.error().display_text();
        EXPECT_EQ(report->added, 100u);
        if (c.pause > std::chrono::nanoseconds(0)) EXPECT_EQ(embedder->reads_at_first, 48);
        else EXPECT_GE(embedder->reads_at_first, 49);
    }
}

TEST_F(Tree, FindingIsSentEvery2000VisitedEntries) {
    for (int i = 0; i < 4000; ++i) write("f" + std::to_string(10000 + i) + ".unread", "");
    ASSERT_TRUE(scan());
    std::vector<ScanProgress::Finding> findings;
    for (const ScanProgress& event : events)
        if (const auto* finding = std::get_if<ScanProgress::Finding>(&event.event)) findings.push_back(*finding);
    EXPECT_EQ(findings, (std::vector<ScanProgress::Finding>{{2000, 0, 0}, {4000, 0, 0}}));
}

TEST_F(Tree, VanishedRootKeepsEveryRowAndRestoredRootScansIncrementally) {
    for (int i = 0; i < 6; ++i) write(name(i), "kept " + std::to_string(i));
    ASSERT_TRUE(scan());
    const auto before = stored();
    const fs::path aside = temp / "aside";
    fs::rename(root, aside);

    auto gone = scan();
    ASSERT_TRUE(gone) << gone.error().display_text();
    EXPECT_EQ(*gone, ScanReport::new_skipped(root, root, 0));
    EXPECT_EQ(stored(), before);

    fs::rename(aside, root);
    reads = 0;
    auto back = scan();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->unchanged, 6u);
    EXPECT_EQ(back->removed, 0u);
    EXPECT_EQ(reads.load(), 0);
}

TEST_F(Tree, RootSwappedForALinkIsRefusedAndKeepsItsRows) {
    write("a.txt", "original");
    ASSERT_TRUE(scan());
    const fs::path other = temp.make_folder("other");
    temp.write_file("other/b.txt", "elsewhere");
    fs::rename(root, temp / "moved");
    fs::create_directory_symlink(other, root);

    auto refused = scan();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display_text(), std::string(root_moved_message) + root + ")");
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(stored().contains("a.txt"));
}

TEST_F(Tree, NestedRootKeepsItsRowsWhenItsFolderLeavesTheOuterRoot) {
    write("top.txt", "outer");
    write("inner/deep.txt", "inner");
    ASSERT_TRUE(scan());
    const std::string inner = root + "/inner";
    ASSERT_TRUE(check_root_identity(*index, context.stopped_flag(), inner));
    fs::rename(inner, temp / "inner-away");  // the nested root vanishes
    auto outer = scan();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->removed, 0u);
    EXPECT_TRUE(stored().contains("inner/deep.txt"));
}

TEST_F(Tree, FilesBelowAnUnreadableFolderKeepTheirRows) {
    write("locked/inner/kept.txt", "kept");
    write("locked/also.txt", "also");
    write("open/gone.txt", "gone");
    write("open/stays.txt", "stays");
    ASSERT_TRUE(scan());
    ASSERT_EQ(stored().size(), 4u);
    // Deleted where the walk cannot see it, and where it can.
    fs::remove(fs::path(root) / "locked/also.txt");
    fs::remove(fs::path(root) / "open/gone.txt");
    fs::permissions(fs::path(root) / "locked", fs::perms::none);

    struct Case {
        std::string folder;
        std::uint64_t removed;
    };
    // The whole root, and the unreadable folder scanned on its own.
    for (const Case& c : {Case{root, 1}, Case{root + "/locked", 0}}) {
        SCOPED_TRACE(c.folder);
        IndexResult<ScanReport> report;
        {
            FolderModesApply modes;
            report = scan(c.folder);
        }
        ASSERT_TRUE(report) << report.error().display_text();
        EXPECT_EQ(report->removed, c.removed);
        EXPECT_EQ(report->messages, std::vector{std::string(unreadable_folder_message) + root + "/locked)"});
        EXPECT_TRUE(stored().contains("locked/inner/kept.txt"));
        EXPECT_TRUE(stored().contains("locked/also.txt"));
    }
    EXPECT_FALSE(stored().contains("open/gone.txt"));
    EXPECT_TRUE(stored().contains("open/stays.txt"));
    fs::permissions(fs::path(root) / "locked", fs::perms::owner_all);
}

TEST_F(Tree, ExcludedAndMountedFoldersAreNotWalked) {
    write("keep/a.txt", "a");
    write("cache/b.txt", "b");
    write("disk/c.txt", "c");
    ASSERT_TRUE(scan());
    ASSERT_EQ(stored().size(), 3u);

    context.exclusions = {"cache"};
    auto pattern = scan(root + "/cache");
    ASSERT_TRUE(pattern);
    ScanReport only_removed;
    only_removed.removed = 1;
    EXPECT_EQ(*pattern, only_removed);

    mounts = {root + "/disk"};
    auto mounted = scan(root + "/disk");
    ASSERT_TRUE(mounted);
    EXPECT_EQ(*mounted, ScanReport::new_skipped(root + "/disk", root, 0));
    auto whole = scan();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->removed, 0u);
    EXPECT_EQ(stored().size(), 2u);  // the mounted folder's file stays, unwalked
    EXPECT_TRUE(stored().contains("disk/c.txt"));
}

TEST_F(Tree, CancelledScanRemovesNothing) {
    for (int i = 0; i < 3; ++i) write(name(i), "x");
    ASSERT_TRUE(scan());
    fs::remove(fs::path(root) / name(0));
    cancel = true;
    auto report = scan();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->cancelled);
    EXPECT_EQ(stored().size(), 3u);
}

TEST_F(Tree, CancelledMidwayKeepsTheStoredBatches) {
    for (int i = 0; i < 60; ++i) write(name(i), "text");
    options.workers = 1;
    on_read = [this](int count) { if (count == 50) cancel = true; };
    auto report = scan();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->cancelled);
    // The first batch, and the two files of the second read before the cancel.
    EXPECT_EQ(stored().size(), 50u);
}

TEST_F(Tree, NoIndexFoldersAreLeftOutOnlyUnderHomeOrTheFileSystemRoot) {
    write("Photos.noindex/a.txt", "a");
    write("marked/.metadata_never_index", "");
    write("marked/b.txt", "b");
    write("plain/c.txt", "c");
    ASSERT_TRUE(scan());
    EXPECT_EQ(stored().size(), 3u);
    context.home = root;
    ASSERT_TRUE(scan());
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(stored().contains("plain/c.txt"));
}

TEST_F(Tree, PictureWithoutEnginesKeepsItsRows) {
    const std::string picture = write("p.png", "not really a picture");
    ASSERT_TRUE(index->with_write_txn_store(context.stopped_flag(), picture, std::nullopt, 2, {5, 5},
                                            StoreRequest{.text = "seen before"}));
    auto report = scan();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->removed, 0u);
    EXPECT_EQ(text_of("p.png"), "seen before");
}

// Without the PDF reader module a PDF is left as it is, not stored as a document
// without text that no later run would read again; once the module is there it is read.
TEST_F(Tree, PdfsWaitForTheirReaderAndKeepTheirRows) {
    const std::string seen = write("seen.pdf", "not really a pdf");
    write("new.pdf", "not really a pdf either");
    ASSERT_TRUE(index->with_write_txn_store(context.stopped_flag(), seen, std::nullopt, 2, {5, 5},
                                            StoreRequest{.text = "seen before"}));
    bool readable = false;
    context.facts.pdfs_readable = [&readable] { return readable; };
    auto report = scan();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->removed, 0u);
    EXPECT_EQ(text_of("seen.pdf"), "seen before");
    EXPECT_FALSE(stored().contains("new.pdf"));

    readable = true;
    ASSERT_TRUE(scan());
    EXPECT_TRUE(stored().contains("new.pdf"));
    EXPECT_NE(text_of("seen.pdf"), "seen before") << "read again: its stamp is not the file's";
}

TEST_F(Tree, ABatchThatFailsToStoreStoresNothing) {
    for (int i = 0; i < 5; ++i) write(name(i), "text");
    write("poison.txt", "text");
    index->with_connection([](Connection& db) {
        ASSERT_TRUE(execute(db, "CREATE TRIGGER refuse BEFORE INSERT ON file WHEN NEW.path LIKE '%poison%' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    auto failed = scan();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(std::holds_alternative<ScanProgress::Done>(events.back().event));

    context.stopped->store(true);
    fs::remove(fs::path(root) / "poison.txt");
    auto refused = scan();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display_text(), index_service_stopped);
}

TEST_F(Tree, LinksAndFilesOfNoKindAreNotIndexed) {
    write("a.txt", "a");
    write("b.unknownext", "b");
    fs::create_symlink(root + "/a.txt", root + "/link.txt");
    fs::create_directory_symlink(temp.make_folder("outside"), root + "/outlink");
    temp.write_file("outside/o.txt", "o");
    ASSERT_TRUE(scan());
    EXPECT_EQ(stored().size(), 1u);
}

} // namespace
} // namespace vorna::content
