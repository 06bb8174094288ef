// The start-up recovery over real journals and work folders left at each
// stage of a transfer, checked by what is on disk afterwards.
#include "core/transfer/recovery_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/fs/work_folder.h"
#include "core/transfer/entry_publish.h"
#include "core/transfer/recorded_work.h"
#include "core/transfer/recovery_guard.h"
#include "core/transfers/checked_trash.h"
#include "test_support/child_process.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "testing/loopback_shares.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace stdfs = std::filesystem;
using transfer_recovery::Record;
using transfer_recovery::SourceItem;

// How far a transfer got before its program died.
enum class Stage { Begun, PartlyCopied, Copied, Payload, Published, Access, Abandoned };

std::string fmt_name(Stage stage, bool moving) {
    return (moving ? "move" : "copy") + std::to_string(static_cast<int>(stage));
}

std::string path_name(const std::string& path) { return stdfs::path(path).filename().string(); }

struct Interrupted {
    std::string source;
    std::string target;
    std::string work;
    Record record;
};

// The real file system with destination access rules that answer as told,
// remembering the object lists they were given.
class AccessRulesFs final : public LocalFileSystem {
public:
    explicit AccessRulesFs(const LocalFileSystem& inner) : inner_(inner) {}
    FsResult<bool> answer = true;
    mutable std::vector<std::string> steps;

    FsResult<bool> apply_access_within(std::string_view item, std::string_view step) const override {
        (void)item;
        steps.emplace_back(step);
        return answer;
    }
    const CoreOs& core_os() const override { return inner_.core_os(); }
    FsResult<FsItemKind> item_kind(std::string_view p) const override { return inner_.item_kind(p); }
    bool exists(std::string_view p) const override { return inner_.exists(p); }
    FsResult<std::string> fingerprint(std::string_view p) const override { return inner_.fingerprint(p); }
    FsResult<void> rename(std::string_view a, std::string_view b) const override { return inner_.rename(a, b); }
    FsResult<void> copy_tree(std::string_view a, std::string_view b, CopyFlush flush,
                             const CopySteer* steer = nullptr) const override {
        return inner_.copy_tree(a, b, flush, steer);
    }
    FsResult<std::vector<FsEntry>> read_dir(std::string_view p) const override { return inner_.read_dir(p); }
    FsResult<std::optional<std::vector<FsEntry>>> read_dir_outside_roots(const std::vector<std::string>& r,
                                                                         std::string_view p) const override {
        return inner_.read_dir_outside_roots(r, p);
    }
    FsResult<std::optional<std::vector<FsEntry>>> read_dir_filtered(const std::vector<std::string>& r,
                                                                    std::string_view p,
                                                                    const std::vector<std::string>& l) const override {
        return inner_.read_dir_filtered(r, p, l);
    }
    FsResult<std::string> canonicalize(std::string_view p) const override { return inner_.canonicalize(p); }
    bool timed_probe(std::string_view p, std::chrono::nanoseconds l) const override { return inner_.timed_probe(p, l); }
    std::set<std::string> read_dir_names(std::string_view p) const override { return inner_.read_dir_names(p); }
    FileOpState file_op_state() const override { return inner_.file_op_state(); }
    FsResult<bool> same_tree(std::string_view a, std::string_view b) const override { return inner_.same_tree(a, b); }
    FsResult<std::uint64_t> size_of(std::string_view p) const override { return inner_.size_of(p); }
    FsResult<std::string> create_work_dir(std::string_view p) const override { return inner_.create_work_dir(p); }
    FsResult<void> remove_dir(std::string_view p) const override { return inner_.remove_dir(p); }
    FsResult<DirHandle> open_dir(std::string_view p) const override { return inner_.open_dir(p); }
    FsResult<void> apply_access(std::string_view p) const override { return inner_.apply_access(p); }
    FsResult<std::string> identity(std::string_view p) const override { return inner_.identity(p); }

private:
    const LocalFileSystem& inner_;
};

class RecoveryRunTest : public vorna::testing::TempFolderTest {
protected:
    std::string destination = temp.make_folder("dest").string();
    std::string root = (temp / "journal").string();
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};

    // A small tree to transfer: a file and a folder with a file.
    std::string make_source(const std::string& name) const {
        temp.write_file("src/" + name + "/a.txt", "alpha " + name);
        temp.write_file("src/" + name + "/inner/b.txt", "beta " + name);
        return (temp / "src" / name).string();
    }

    // Runs a transfer of a fresh source tree up to the stage with a writer of
    // its own, then lets the writer end without cleaning up, as a killed
    // program would. With `writer` given, that store writes and stays alive.
    Interrupted interrupt_at(Stage stage, bool moving, const std::string& name,
                             std::shared_ptr<JournalStore> writer = nullptr) {
        if (!writer) writer = std::make_shared<JournalStore>(root);
        Interrupted left;
        left.source = make_source(name);
        left.target = destination + "/" + name;
        auto guard = RecoveryGuard::begin(disk, writer, left.source, destination, name, moving,
                                          SourceItem{*disk.fingerprint(left.source), *disk.identity(left.source)});
        EXPECT_TRUE(guard) << guard.error().display_text();
        left.work = guard->work_folder_path();
        if (stage != Stage::Begun) {
            EXPECT_TRUE(disk.copy_tree(left.source, guard->staged_path(), guard->copy_flush()));
        }
        if (stage == Stage::PartlyCopied) stdfs::remove(guard->staged_path() + "/inner/b.txt");
        if (stage == Stage::Abandoned) guard->abandon();
        if (stage >= Stage::Payload && stage <= Stage::Access) {
            EXPECT_TRUE(guard->record_payload());
        }
        if (stage >= Stage::Published && stage <= Stage::Access) {
            EXPECT_TRUE(disk.rename(guard->staged_path(), left.target));
        }
        if (stage == Stage::Access) guard->mark_access();
        left.record = guard->record();
        left.record.run = writer->session();
        return left;
    }

    // Fills the folder made at its name from the staged copy, the record
    // naming it, as the run does; the run then dies before it ends.
    void fill_in_place_whole(Interrupted& left, const std::string& name) {
        auto folder = os.open_path_checked(destination);
        ASSERT_TRUE(folder);
        auto work = os.open_at(folder->get(), left.record.stage_name.c_str(), OpenKind::Folder);
        ASSERT_TRUE(work);
        ASSERT_TRUE(publish_by_entries(os, work->get(), name, folder->get(), [&](FileIdentity made) {
            left.record.made_in_place = identity_text(made);
            return JournalStore(root).write(left.record);
        }));
    }

    RecoveryReport recover(const PathPolicy& policy = AllowAllPaths{}) {
        JournalStore store(root);
        return recover_interrupted_transfers(disk, store, policy);
    }

    std::size_t record_count() const { return JournalStore(root).load_records().records.size(); }
    bool exists(const std::string& path) const { return stdfs::exists(stdfs::symlink_status(path)); }
    bool same_tree(const std::string& a, const std::string& b) const { return *disk.same_tree(a, b); }
    std::string pristine(const std::string& name) const {
        const std::string copy = (temp / "pristine" / name).string();
        stdfs::create_directories(temp / "pristine");
        EXPECT_TRUE(disk.copy_tree((temp / "src" / name).string(), copy, CopyFlush::later_by_kernel));
        return copy;
    }
};

TEST_F(RecoveryRunTest, EachStageIsFinishedOrDroppedAndNoOriginalIsEverTouched) {
    // Dropped: nothing was published, so the work folder with what the dead
    // run had staged (nothing, part of a copy, an abandoned copy) and its
    // record go without a word, the original being in its place.
    enum class Outcome { Finished, Dropped };
    struct Case {
        Stage stage;
        Outcome outcome;
    };
    const Case cases[] = {
        {Stage::Begun, Outcome::Dropped},    {Stage::PartlyCopied, Outcome::Dropped}, {Stage::Copied, Outcome::Finished},
        {Stage::Payload, Outcome::Finished}, {Stage::Published, Outcome::Finished}, {Stage::Access, Outcome::Finished},
        {Stage::Abandoned, Outcome::Dropped},
    };
    for (const bool moving : {false, true}) {
        for (const Case& c : cases) {
            const std::string name = fmt_name(c.stage, moving);
            SCOPED_TRACE(name);
            Interrupted left = interrupt_at(c.stage, moving, name);
            const std::string before = pristine(name);

            RecoveryReport report = recover();

            EXPECT_TRUE(same_tree(before, left.source)) << "the original stays as it was";
            if (c.outcome == Outcome::Dropped) {
                EXPECT_TRUE(report.empty()) << recovery_report_text(report, UiLanguage::English).value_or("");
                EXPECT_FALSE(exists(left.work));
                EXPECT_FALSE(exists(left.target));
                EXPECT_EQ(record_count(), 0u);
            } else if (c.outcome == Outcome::Finished) {
                EXPECT_EQ(report.finished, std::vector<std::string>{left.target});
                EXPECT_TRUE(report.held.empty());
                EXPECT_TRUE(same_tree(left.source, left.target));
                EXPECT_FALSE(exists(left.work));
                EXPECT_EQ(record_count(), 0u);
                EXPECT_EQ(report.originals_left,
                          moving ? std::vector<std::string>{left.source} : std::vector<std::string>{});
            }
            EXPECT_TRUE(report.move_unconfirmed.empty());
            EXPECT_EQ(report.untrusted, 0u);
        }
    }
}

TEST_F(RecoveryRunTest, RecordsOfARunThatStillHoldsItsLockAreLeftAlone) {
    auto live = std::make_shared<JournalStore>(root);
    Interrupted left = interrupt_at(Stage::Payload, true, "busy", live);
    ASSERT_TRUE(live->write_objects(left.record.id, {"1:2"}));
    temp.write_file("journal/0123abcd.objects", "[]");   // its record is gone
    temp.write_file("journal/notalock!.lock", "");        // not a run's lock
    Interrupted ended = interrupt_at(Stage::Published, false, "done");

    RecoveryReport report = recover();

    EXPECT_EQ(report.finished, std::vector<std::string>{ended.target});
    EXPECT_FALSE(exists(left.target));
    EXPECT_TRUE(exists(left.work + "/busy/a.txt"));
    EXPECT_EQ(record_count(), 1u);
    EXPECT_TRUE(exists(root + "/" + live->session() + ".lock"));
    EXPECT_TRUE(exists(root + "/" + left.record.id + ".objects"));
    EXPECT_FALSE(exists(root + "/0123abcd.objects"));
    EXPECT_FALSE(exists(root + "/" + ended.record.run + ".lock")) << "the ended run's lock file goes";
    EXPECT_TRUE(exists(root + "/notalock!.lock"));
}

TEST_F(RecoveryRunTest, RecordsOfOneEndedRunAreAllRecoveredAndAnEmptyRunCountsAsEnded) {
    Interrupted first, second, third;
    {
        auto writer = std::make_shared<JournalStore>(root);
        first = interrupt_at(Stage::Payload, false, "one", writer);
        second = interrupt_at(Stage::Published, false, "two", writer);
    }
    third = interrupt_at(Stage::Copied, false, "three");
    Record unowned = third.record;
    unowned.run.clear();
    const std::string text = *transfer_recovery::record_text(unowned);
    std::ofstream(root + "/" + unowned.id + ".json", std::ios::trunc) << text;

    RecoveryReport report = recover();

    EXPECT_EQ(report.finished.size(), 3u);
    for (const Interrupted* left : {&first, &second, &third}) EXPECT_TRUE(same_tree(left->source, left->target));
    EXPECT_EQ(record_count(), 0u);
}

TEST_F(RecoveryRunTest, ChangedSurroundingsHoldTheTransfer) {
    struct Case {
        std::string name;
        std::function<void(const Interrupted&)> change;
    };
    const Case cases[] = {
        {"original replaced",
         [](const Interrupted& left) {
             stdfs::rename(left.source, left.source + ".old");
             stdfs::copy(left.source + ".old", left.source, stdfs::copy_options::recursive);
         }},
        {"work folder readable by others", [](const Interrupted& left) { ::chmod(left.work.c_str(), 0755); }},
        {"work folder replaced",
         [](const Interrupted& left) {
             stdfs::rename(left.work, left.work + ".old");
             stdfs::create_directory(left.work);
             ::chmod(left.work.c_str(), 0700);
             stdfs::copy(left.work + ".old", left.work, stdfs::copy_options::recursive);
         }},
        {"original edited", [](const Interrupted& left) { std::ofstream(left.source + "/a.txt") << "edited"; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interrupted left = interrupt_at(Stage::Payload, true, "item" + std::to_string(n++));
        c.change(left);
        const std::string target_before = exists(left.target) ? vorna::testing::read_file(left.target) : "";

        RecoveryReport report = recover();

        EXPECT_EQ(report.held, std::vector<std::string>{left.work});
        const std::string text = recovery_report_text(report, UiLanguage::English).value_or("");
        EXPECT_NE(text.find("The original is unchanged: " + path_name(left.target) + " (dest)"), std::string::npos)
            << "the item and its folder by name, not a path: " << text;
        EXPECT_TRUE(report.finished.empty());
        EXPECT_TRUE(exists(left.source));
        EXPECT_TRUE(exists(left.work + "/" + path_name(left.target) + "/inner/b.txt")) << "the staged copy stays";
        if (!target_before.empty()) EXPECT_EQ(vorna::testing::read_file(left.target), target_before);
        else EXPECT_FALSE(exists(left.target));
        stdfs::remove_all(left.work);
        (void)recover();
    }
}

// A transfer held in a share's folder of the desktop's bridge (here a local
// folder of that name) names the share, not the bridge folder.
TEST_F(RecoveryRunTest, AHeldTransferOntoAShareNamesTheShare) {
    destination = temp.make_folder("gvfs/smb-share:port=4453,server=127.0.0.1,share=share").string();
    const Interrupted left = interrupt_at(Stage::Payload, false, "big200m.bin");
    std::ofstream(left.source + "/a.txt") << "edited";
    const RecoveryReport report = recover();
    ASSERT_EQ(report.held, std::vector<std::string>{left.work});
    const std::string text = recovery_report_text(report, UiLanguage::English).value_or("");
    EXPECT_NE(text.find(": big200m.bin (share on 127.0.0.1)"), std::string::npos) << text;
    EXPECT_EQ(text.find("smb-share"), std::string::npos) << text;
}

// A verified copy staged on a share that is not mounted now (its folder gone
// from the bridge's folder, whichever of its two names that has) is waited
// for without a word, its record kept; once the share is back it is finished.
TEST_F(RecoveryRunTest, ATransferOntoAShareNotMountedNowWaitsForIt) {
    for (const std::string bridge : {"gvfs", ".gvfs"}) {
        SCOPED_TRACE(bridge);
        const std::string share_name = bridge + "/dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav";
        const stdfs::path share = temp / share_name;
        destination = temp.make_folder(share_name + "/in").string();
        const Interrupted left = interrupt_at(Stage::Payload, false, "tree-" + bridge);
        stdfs::rename(share, share.string() + ".away");

        const RecoveryReport waiting = recover();

        EXPECT_TRUE(waiting.empty()) << recovery_report_text(waiting, UiLanguage::English).value_or("");
        EXPECT_EQ(record_count(), 1u);

        stdfs::rename(share.string() + ".away", share);
        const RecoveryReport back = recover();

        EXPECT_EQ(back.finished, std::vector<std::string>{left.target});
        EXPECT_TRUE(same_tree(left.source, left.target));
        EXPECT_EQ(record_count(), 0u);
    }
}

TEST_F(RecoveryRunTest, PublishedMoveWhoseOriginalDiffersIsNotConfirmed) {
    Interrupted left = interrupt_at(Stage::Published, true, "moved");
    std::ofstream(left.source + "/a.txt") << "changed after the copy";

    RecoveryReport report = recover();

    EXPECT_EQ(report.move_unconfirmed, std::vector<std::string>{left.target});
    EXPECT_TRUE(report.finished.empty());
    EXPECT_EQ(vorna::testing::read_file(left.source + "/a.txt"), "changed after the copy");
    EXPECT_EQ(vorna::testing::read_file(left.target + "/a.txt"), "alpha moved");
    EXPECT_FALSE(exists(left.work));
    EXPECT_EQ(record_count(), 0u);
}

TEST_F(RecoveryRunTest, MoveWhoseOriginalIsGoneFinishesWithoutOriginalsLeft) {
    Interrupted left = interrupt_at(Stage::Access, true, "gone");
    stdfs::remove_all(left.source); // the original went to the Trash before the program died

    RecoveryReport report = recover();

    EXPECT_EQ(report.finished, std::vector<std::string>{left.target});
    EXPECT_TRUE(report.originals_left.empty());
    EXPECT_EQ(vorna::testing::read_file(left.target + "/inner/b.txt"), "beta gone");
}

// A killed move whose original was set aside beside itself, on its way to the
// Trash, in a folder named like its work folder.
TEST_F(RecoveryRunTest, AnOriginalSetAsideForTheTrashGoesBackOrIsHeld) {
    enum class Aside { Holding, Empty, NameRetaken, NotPrivate };
    const struct {
        Aside aside;
        bool put_back;
        bool held;
    } cases[] = {
        {Aside::Holding, true, false},
        {Aside::Empty, false, false},
        {Aside::NameRetaken, false, true},
        {Aside::NotPrivate, false, true},
    };
    for (const auto& c : cases) {
        const std::string name = "aside" + std::to_string(static_cast<int>(c.aside));
        SCOPED_TRACE(name);
        Interrupted left = interrupt_at(Stage::Access, true, name);
        const std::string aside = (temp / "src").string() + "/" + left.record.stage_name;
        stdfs::create_directory(aside);
        stdfs::permissions(aside, c.aside == Aside::NotPrivate ? stdfs::perms(0755) : stdfs::perms(0700));
        if (c.aside == Aside::Empty) stdfs::remove_all(left.source); // the Trash took it
        else stdfs::rename(left.source, aside + "/" + name);
        if (c.aside == Aside::NameRetaken) std::ofstream(left.source) << "new item";

        RecoveryReport report = recover();

        EXPECT_EQ(exists(aside), c.held);
        if (c.held) {
            EXPECT_EQ(report.held, std::vector<std::string>{aside});
            // Named with the folder it is kept in, the original's own.
            const std::string text = recovery_report_text(report, UiLanguage::English).value_or("");
            EXPECT_NE(text.find(": " + name + " (src)"), std::string::npos) << text;
            EXPECT_EQ(vorna::testing::read_file(aside + "/" + name + "/a.txt"), "alpha " + name);
            EXPECT_EQ(record_count(), 1u);
            stdfs::remove_all(aside); // the user deals with it
            (void)recover();
        } else {
            EXPECT_EQ(report.finished, std::vector<std::string>{left.target});
            EXPECT_EQ(report.originals_left, c.put_back ? std::vector<std::string>{left.source}
                                                        : std::vector<std::string>{});
            EXPECT_EQ(exists(left.source), c.put_back);
        }
        if (c.aside == Aside::NameRetaken) {
            EXPECT_EQ(vorna::testing::read_file(left.source), "new item");
        }
        EXPECT_EQ(vorna::testing::read_file(left.target + "/a.txt"), "alpha " + name);
        EXPECT_EQ(record_count(), 0u);
    }
}

// A run killed while an item set aside for the Trash alone (a checked trash,
// or a copy Undo removes) sat in its recorded folder beside itself.
TEST_F(RecoveryRunTest, AnItemSetAsideForTheTrashAloneGoesBack) {
    const struct {
        bool folder_identity; // the checked trash records it, Undo does not
        bool inside;          // false: the Trash had taken it
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        const std::string name = "trashed" + std::to_string(c.folder_identity) + std::to_string(c.inside);
        SCOPED_TRACE(name);
        const std::string item = make_source(name);
        const std::string stage = new_work_folder_name();
        const std::string aside = (temp / "src").string() + "/" + stage;
        stdfs::create_directory(aside);
        stdfs::permissions(aside, stdfs::perms(0700));
        std::optional<FileIdentity> identity;
        if (c.folder_identity) {
            struct stat st{};
            ASSERT_EQ(::stat(aside.c_str(), &st), 0);
            identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        }
        auto record = trash_aside_record(item, stage, identity);
        ASSERT_TRUE(record);
        ASSERT_TRUE(JournalStore(root).write(*record)); // its writer ends: killed
        if (c.inside) stdfs::rename(item, aside + "/" + name);
        else stdfs::remove_all(item);

        RecoveryReport report = recover();

        EXPECT_EQ(report.originals_left, c.inside ? std::vector<std::string>{item} : std::vector<std::string>{});
        EXPECT_TRUE(report.held.empty());
        EXPECT_TRUE(report.finished.empty());
        EXPECT_EQ(exists(item), c.inside);
        if (c.inside) {
            EXPECT_EQ(vorna::testing::read_file(item + "/inner/b.txt"), "beta " + name);
        }
        EXPECT_FALSE(exists(aside));
        EXPECT_EQ(record_count(), 0u);
    }
}

TEST_F(RecoveryRunTest, AccessRulesAreAppliedOnceWithTheRecordedObjectList) {
    Interrupted left = interrupt_at(Stage::Published, false, "rules");
    {
        JournalStore writer(root);
        Record record = left.record;
        record.objects = true;
        ASSERT_TRUE(writer.write(record));
        ASSERT_TRUE(writer.write_objects(record.id, {"7:8", "7:9"}));
    }
    AccessRulesFs rules(disk);
    rules.answer = std::unexpected(FsError::os(EACCES));
    JournalStore first(root);
    RecoveryReport failed = recover_interrupted_transfers(rules, first, AllowAllPaths{});
    EXPECT_EQ(failed.access_failed, std::vector<std::string>{left.target});
    EXPECT_TRUE(failed.finished.empty());
    EXPECT_EQ(rules.steps, std::vector<std::string>{R"(["7:8","7:9"])"});
    EXPECT_EQ(record_count(), 1u) << "tried again at the next start";
    EXPECT_TRUE(exists(left.work));

    rules.answer = false;
    JournalStore second(root);
    RecoveryReport applied = recover_interrupted_transfers(rules, second, AllowAllPaths{});
    EXPECT_EQ(applied.finished, std::vector<std::string>{left.target});
    EXPECT_EQ(applied.top_only, std::vector<std::string>{left.target});
    EXPECT_EQ(record_count(), 0u);
    EXPECT_FALSE(exists(root + "/" + left.record.id + ".objects"));
    EXPECT_FALSE(exists(left.work));

    // A record whose rules were applied already is finished without them.
    Interrupted done = interrupt_at(Stage::Access, false, "applied");
    rules.steps.clear();
    JournalStore third(root);
    EXPECT_EQ(recover_interrupted_transfers(rules, third, AllowAllPaths{}).finished,
              std::vector<std::string>{done.target});
    EXPECT_TRUE(rules.steps.empty());
}

TEST_F(RecoveryRunTest, UntrustedRecordsAreCountedAndLeftAlone) {
    class OnlyInside final : public PathPolicy {
    public:
        explicit OnlyInside(std::string base) : base_(std::move(base)) {}
        bool allows(std::string_view path) const override { return !path.starts_with(base_); }

    private:
        std::string base_;
    };
    Interrupted left = interrupt_at(Stage::Payload, false, "outside");
    temp.write_file("journal/abcdef.json", "{not a record");

    RecoveryReport report = recover(OnlyInside((temp / "src").string()));

    EXPECT_EQ(report.untrusted, 2u);
    EXPECT_TRUE(report.finished.empty() && report.held.empty());
    EXPECT_FALSE(exists(left.target));
    EXPECT_TRUE(exists(left.work));
    EXPECT_TRUE(exists(root + "/abcdef.json"));
    EXPECT_TRUE(exists(root + "/" + left.record.run + ".lock")) << "its run is still named by a record";
}

// A run killed after it made its work folder and before its copy began: the
// empty folder goes with its record only while it is provably the one made.
TEST_F(RecoveryRunTest, AnEmptyWorkFolderGoesOnlyWhileItIsTheOneRecorded) {
    struct Case {
        std::string name;
        std::function<void(const Interrupted&)> change;
        bool dropped;
    };
    const Case cases[] = {
        {"identity not yet recorded",
         [&](const Interrupted& left) {
             Record record = left.record;
             record.stage_id.reset();
             ASSERT_TRUE(JournalStore(root).write(record));
         },
         true},
        {"readable by others", [](const Interrupted& left) { ::chmod(left.work.c_str(), 0755); }, false},
        {"replaced by another folder",
         [](const Interrupted& left) {
             // The new folder is made while the old one still exists, so it
             // cannot take the old one's inode number.
             stdfs::rename(left.work, left.work + ".old");
             stdfs::create_directory(left.work);
             ::chmod(left.work.c_str(), 0700);
             stdfs::remove(left.work + ".old");
         },
         false},
        {"holding an item", [](const Interrupted& left) { std::ofstream(left.work + "/other") << "x"; }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interrupted left = interrupt_at(Stage::Begun, true, "empty" + std::to_string(n++));
        c.change(left);

        RecoveryReport report = recover();

        EXPECT_EQ(exists(left.work), !c.dropped);
        EXPECT_EQ(record_count(), c.dropped ? 0u : 1u);
        EXPECT_EQ(report.held, c.dropped ? std::vector<std::string>{} : std::vector<std::string>{left.work});
        EXPECT_TRUE(exists(left.source + "/inner/b.txt"));
        stdfs::remove_all(left.work);
        (void)recover();
    }
}

// The work folder of an extraction killed part-way is never published: it
// goes while its archive is unchanged, and also once it holds nothing (its
// result already out); the members it holds of an archive that has gone
// since are held.
TEST_F(RecoveryRunTest, AKilledExtractionsWorkFolderGoesOrIsHeldButIsNeverPublished) {
    enum class Left { Nothing, EmptyRoot, Members };
    struct Case {
        std::string name;
        Left left;
        bool archive_gone;
        bool held;
    };
    const Case cases[] = {
        {"members of an unchanged archive", Left::Members, false, false},
        {"members of an archive gone since", Left::Members, true, true},
        {"an empty root, the archive gone", Left::EmptyRoot, true, false},
        {"nothing, the archive gone", Left::Nothing, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = temp.write_file("src/a.zip", "archive bytes").string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ends without cleaning up, as a killed run does.
            auto run = RecordedWork::begin(os, std::make_shared<JournalStore>(root),
                                           base::UniqueFd(::open(destination.c_str(), O_RDONLY | O_DIRECTORY)),
                                           destination, archive, "root");
            if (!run) ::_exit(1);
            if (c.left != Left::Nothing && !run->work().create_dir("root")) ::_exit(1);
            if (c.left == Left::Members && !run->work().create_file("root/a.txt")) ::_exit(1);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::string> works;
        for (const auto& entry : stdfs::directory_iterator(destination)) works.push_back(entry.path().string());
        ASSERT_EQ(works.size(), 1u);
        if (c.archive_gone) stdfs::remove(archive);

        RecoveryReport report = recover();

        EXPECT_EQ(report.held, c.held ? works : std::vector<std::string>{});
        EXPECT_EQ(exists(works[0]), c.held);
        EXPECT_EQ(record_count(), c.held ? 1u : 0u);
        EXPECT_FALSE(exists(destination + "/root")) << "never published";
        stdfs::remove_all(works[0]);
        (void)recover();
    }
}

// A record's temporary file without its record (its first write was killed)
// goes once its writer has provably ended, and only then.
TEST_F(RecoveryRunTest, TemporaryRecordsWithoutTheirRecordGoOnceTheirWriterHasEnded) {
    const auto write_temporary = [&](const std::string& id, const std::string& run) {
        const Record record{.id = id,
                            .source = "/s",
                            .folder = destination,
                            .stage_name = ".vorna-work-" + id,
                            .target_name = "t",
                            .run = run};
        std::ofstream(root + "/" + id + ".tmp") << *transfer_recovery::record_text(record);
        return root + "/" + id + ".tmp";
    };
    auto live = std::make_shared<JournalStore>(root);
    const Interrupted alive = interrupt_at(Stage::Payload, false, "alive", live);
    const std::string of_ended_run = write_temporary("aa01", "0123456789abcdef0123456789abcdef"); // no lock file
    const std::string of_live_run = write_temporary("aa02", live->session());
    const std::string unfilled = root + "/aa03.tmp";
    std::ofstream(unfilled).close();
    const std::string beside_record = root + "/" + alive.record.id + ".tmp";
    std::ofstream(beside_record).close();

    (void)recover();
    EXPECT_FALSE(exists(of_ended_run));
    EXPECT_TRUE(exists(of_live_run));
    EXPECT_TRUE(exists(unfilled)) << "its writer could be the run still alive";
    EXPECT_TRUE(exists(beside_record)) << "the record's next write replaces it";

    live.reset(); // the live run ends without finishing
    (void)recover();
    EXPECT_FALSE(exists(of_live_run));
    EXPECT_FALSE(exists(unfilled));
}

// A run killed while it filled a folder made at its target name (the
// destination could not rename the staged folder into place) left the rest
// in its work folder: the next start moves it in and finishes the transfer,
// but only while the folder at that name is the one the record names. A run
// killed between a file's placeholder and its rename over it (a destination
// whose rename cannot refuse a target by itself) left an empty file at the
// name: the file goes over it.
TEST_F(RecoveryRunTest, AFolderKilledWhileFilledInPlaceIsCompletedFromItsWorkFolder) {
    enum class Left { Part, Nothing, ReplacedFolder, Placeholder };
    struct Case {
        const char* name;
        bool moving;
        Left left;
    };
    const Case cases[] = {
        {"part-left", false, Left::Part},
        {"nothing-left", true, Left::Nothing},
        {"placeholder-left", true, Left::Placeholder},
        {"replaced", false, Left::ReplacedFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interrupted left = interrupt_at(Stage::Payload, c.moving, c.name);
        fill_in_place_whole(left, c.name);
        ASSERT_TRUE(exists(left.work)) << "the run ends the work folder only after the folder is filled";
        if (c.left != Left::Nothing) {
            // As it was before its last file went in.
            stdfs::create_directories(left.work + "/" + c.name + "/inner");
            stdfs::rename(left.target + "/inner/b.txt", left.work + "/" + c.name + "/inner/b.txt");
        }
        if (c.left == Left::Placeholder) std::ofstream(left.target + "/inner/b.txt").close();
        if (c.left == Left::ReplacedFolder) {
            stdfs::rename(left.target, left.target + ".old");
            stdfs::create_directory(left.target);
        }

        RecoveryReport report = recover();

        if (c.left == Left::ReplacedFolder) {
            // Nothing moves into another folder; what was left staged is
            // only a copy of the original, and goes.
            EXPECT_TRUE(report.empty()) << recovery_report_text(report, UiLanguage::English).value_or("");
            EXPECT_TRUE(stdfs::is_empty(left.target));
            EXPECT_TRUE(exists(left.target + ".old/a.txt"));
            EXPECT_FALSE(exists(left.work));
            EXPECT_EQ(record_count(), 0u);
            continue;
        }
        EXPECT_EQ(report.finished, std::vector<std::string>{left.target});
        EXPECT_TRUE(report.held.empty());
        EXPECT_TRUE(same_tree(left.source, left.target));
        EXPECT_FALSE(exists(left.work));
        EXPECT_EQ(record_count(), 0u);
        EXPECT_EQ(report.originals_left, c.moving ? std::vector<std::string>{left.source} : std::vector<std::string>{});
    }
}

// A run killed while it wrote a copy at its place straight from the original
// (as onto a WebDAV share): what it wrote goes, with its work folder and its
// record, while the item at the name is the one it made and holds nothing the
// original does not; an empty item made before its identity was recorded
// goes too. Anything else keeps the transfer held with the item at its place,
// named as incomplete there, and a copy the journal vouched for is finished.
TEST_F(RecoveryRunTest, ACopyKilledWhileWrittenInPlaceIsTakenAwayUnlessVouchedFor) {
    enum class Left { Part, MadeUnrecorded, Theirs, Replaced, Vouched };
    struct Case {
        const char* name;
        bool moving;
        Left left;
    };
    const Case cases[] = {
        {"part", false, Left::Part},     {"part-of-move", true, Left::Part}, {"made", true, Left::MadeUnrecorded},
        {"theirs", false, Left::Theirs}, {"replaced", false, Left::Replaced}, {"vouched", true, Left::Vouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = make_source(c.name);
        const std::string target = destination + "/" + c.name;
        const std::string before = pristine(c.name);
        std::string work;
        {
            auto writer = std::make_shared<JournalStore>(root);
            auto guard = RecoveryGuard::begin(disk, writer, source, destination, c.name, c.moving,
                                              SourceItem{*disk.fingerprint(source), *disk.identity(source)});
            ASSERT_TRUE(guard) << guard.error().display_text();
            work = guard->work_folder_path();
            if (c.left == Left::MadeUnrecorded) {
                // Killed once the folder was made, before its identity was recorded.
                Record intent = guard->record();
                intent.filled_in_place = "";
                ASSERT_TRUE(writer->write(intent));
                stdfs::create_directory(target);
                continue;
            }
            ASSERT_TRUE(guard->copy_in_place(source, nullptr));
            if (c.left == Left::Vouched) {
                ASSERT_TRUE(guard->record_payload());
                continue;
            }
            // As the kill left it: one file not yet there, one cut short.
            stdfs::remove(target + "/inner/b.txt");
            stdfs::resize_file(target + "/a.txt", 2);
            if (c.left == Left::Theirs) std::ofstream(target + "/inner/theirs.txt") << "theirs";
            if (c.left == Left::Replaced) {
                stdfs::rename(target, target + ".old");
                stdfs::create_directory(target);
            }
        }

        RecoveryReport report = recover();

        EXPECT_TRUE(same_tree(before, source)) << "the original stays as it was";
        if (c.left == Left::Theirs || c.left == Left::Replaced) {
            EXPECT_EQ(report.written_in_part, std::vector<std::string>{target}) << "named as part of a copy at its place";
            EXPECT_EQ(report.held, std::vector<std::string>{}) << "no work folder holds any of it";
            EXPECT_EQ(report.incomplete, std::vector<std::string>{});
            // What the window says names the item where it stays, and no temporary folder.
            const std::string text = recovery_report_text(report, UiLanguage::English).value_or("");
            EXPECT_NE(text.find(std::string("\n1 item was written only in part at its place and could be neither "
                                            "finished nor taken back, so it was left there. The original is "
                                            "unchanged: ") +
                                c.name + " (dest)"),
                      std::string::npos)
                << text;
            EXPECT_EQ(text.find("temporary folder"), std::string::npos) << text;
            EXPECT_TRUE(exists(target));
            if (c.left == Left::Theirs) EXPECT_EQ(vorna::testing::read_file(target + "/inner/theirs.txt"), "theirs");
            EXPECT_EQ(record_count(), 1u);
            (void)JournalStore(root).remove(JournalStore(root).load_records().records.at(0).id);
            continue;
        }
        EXPECT_FALSE(exists(work));
        EXPECT_EQ(record_count(), 0u);
        if (c.left == Left::Vouched) {
            EXPECT_EQ(report.finished, std::vector<std::string>{target});
            EXPECT_TRUE(same_tree(source, target));
            EXPECT_EQ(report.originals_left, std::vector<std::string>{source});
            continue;
        }
        EXPECT_TRUE(report.empty()) << recovery_report_text(report, UiLanguage::English).value_or("");
        EXPECT_FALSE(exists(target));
    }
}

// A copy to be written in place whose name an empty item took first is
// refused, and its record no longer says an item is being made there: a run
// killed right then leaves the other item to its owner at the next start.
TEST_F(RecoveryRunTest, ACopyInPlaceRefusedByATakenNameLeavesNoClaimOnIt) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        const std::string name = folder ? "taken-folder" : "taken-file";
        const std::string source = folder ? make_source(name) : temp.write_file("src/" + name, "data").string();
        const std::string target = destination + "/" + name;
        if (folder) stdfs::create_directory(target);
        else std::ofstream(target).close();
        {
            auto writer = std::make_shared<JournalStore>(root);
            auto guard = RecoveryGuard::begin(disk, writer, source, destination, name, false,
                                              SourceItem{*disk.fingerprint(source), *disk.identity(source)});
            ASSERT_TRUE(guard) << guard.error().display_text();
            auto copied = guard->copy_in_place(source, nullptr);
            ASSERT_FALSE(copied);
            EXPECT_EQ(copied.error().kind, ErrorKind::AlreadyExists);
            const auto records = writer->load_records().records;
            ASSERT_EQ(records.size(), 1u);
            EXPECT_FALSE(records[0].filled_in_place);
        }

        (void)recover();

        EXPECT_TRUE(folder ? stdfs::is_directory(target) : stdfs::is_regular_file(target)) << "the other item stays";
        EXPECT_EQ(record_count(), 0u);
    }
}

// A copy written in place that fails or is stopped is discarded: what it
// wrote goes (the file it was writing may hold the first part of its
// original's), and a file a person put into its folder meanwhile keeps the
// folder at its place with the record. The next start then names the copy
// as incomplete at its place, and leaves the person's file.
TEST_F(RecoveryRunTest, ADiscardedCopyInPlaceTakesOnlyWhatItWrote) {
    enum class Meanwhile { Nothing, CutShort, Theirs };
    const std::pair<const char*, Meanwhile> cases[] = {
        {"nothing", Meanwhile::Nothing}, {"cut-short", Meanwhile::CutShort}, {"theirs", Meanwhile::Theirs}};
    for (const auto& [name, meanwhile] : cases) {
        SCOPED_TRACE(name);
        const std::string source = make_source(name);
        const std::string target = destination + "/" + name;
        std::string work;
        {
            auto writer = std::make_shared<JournalStore>(root);
            auto guard = RecoveryGuard::begin(disk, writer, source, destination, name, false,
                                              SourceItem{*disk.fingerprint(source), *disk.identity(source)});
            ASSERT_TRUE(guard) << guard.error().display_text();
            work = guard->work_folder_path();
            ASSERT_TRUE(guard->copy_in_place(source, nullptr));
            if (meanwhile == Meanwhile::CutShort) stdfs::resize_file(target + "/inner/b.txt", 3);
            if (meanwhile == Meanwhile::Theirs) std::ofstream(target + "/inner/theirs.txt") << "theirs";
            guard->discard();
        }
        if (meanwhile != Meanwhile::Theirs) {
            EXPECT_FALSE(exists(target));
            EXPECT_FALSE(exists(work));
            EXPECT_EQ(record_count(), 0u);
            continue;
        }
        ASSERT_EQ(vorna::testing::read_file(target + "/inner/theirs.txt"), "theirs");
        ASSERT_EQ(record_count(), 1u);

        const RecoveryReport report = recover();

        EXPECT_EQ(vorna::testing::read_file(target + "/inner/theirs.txt"), "theirs");
        EXPECT_EQ(report.written_in_part, std::vector<std::string>{target});
        EXPECT_EQ(report.held, std::vector<std::string>{});
        EXPECT_EQ(record_count(), 1u);
    }
}

// A copy killed while it was written in place, whose destination folder is
// not there at the next start (a share not mounted then, or a folder moved
// away): nothing at its name proves nothing, so the record stays and nothing
// is touched, held in a plain folder and waited for without a word on a
// share; once the folder is back, the part written goes with its record. A
// folder deleted on a share that is mounted leaves nothing to wait for.
TEST_F(RecoveryRunTest, ACopyWrittenInPlaceWhoseFolderIsGoneWaitsForIt) {
    for (const bool on_share : {false, true}) {
        SCOPED_TRACE(on_share ? "share" : "plain folder");
        const std::string name = on_share ? "on-share" : "plain";
        const std::string place = on_share ? "gvfs/dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav" : "away";
        destination = temp.make_folder(place + "/in").string();
        const std::string source = make_source(name);
        const std::string before = pristine(name);
        std::string work;
        {
            auto writer = std::make_shared<JournalStore>(root);
            auto guard = RecoveryGuard::begin(disk, writer, source, destination, name, false,
                                              SourceItem{*disk.fingerprint(source), *disk.identity(source)});
            ASSERT_TRUE(guard) << guard.error().display_text();
            work = guard->work_folder_path();
            ASSERT_TRUE(guard->copy_in_place(source, nullptr));
            stdfs::remove(destination + "/" + name + "/inner/b.txt");
        }
        const stdfs::path folder = temp / place;
        const std::string moved = folder.string() + ".gone";
        stdfs::rename(folder, moved);

        const RecoveryReport waiting = recover();

        if (on_share) EXPECT_TRUE(waiting.empty()) << recovery_report_text(waiting, UiLanguage::English).value_or("");
        else EXPECT_EQ(waiting.written_in_part, std::vector<std::string>{destination + "/" + name});
        EXPECT_EQ(record_count(), 1u);
        EXPECT_EQ(vorna::testing::read_file(moved + "/in/" + name + "/a.txt"), "alpha " + name);
        EXPECT_TRUE(exists(moved + "/in/" + path_name(work)));

        stdfs::rename(moved, folder);
        const RecoveryReport back = recover();

        EXPECT_TRUE(back.empty()) << recovery_report_text(back, UiLanguage::English).value_or("");
        EXPECT_FALSE(exists(destination + "/" + name));
        EXPECT_FALSE(exists(work));
        EXPECT_EQ(record_count(), 0u);
        EXPECT_TRUE(same_tree(before, source)) << "the original stays as it was";
    }

    // A folder deleted on a share that is mounted took the copy with it: the record goes.
    destination = temp.make_folder("gvfs/dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav/deleted").string();
    const std::string source = make_source("deleted");
    {
        auto writer = std::make_shared<JournalStore>(root);
        auto guard = RecoveryGuard::begin(disk, writer, source, destination, "deleted", false,
                                          SourceItem{*disk.fingerprint(source), *disk.identity(source)});
        ASSERT_TRUE(guard) << guard.error().display_text();
        ASSERT_TRUE(guard->copy_in_place(source, nullptr));
        stdfs::remove(destination + "/deleted/inner/b.txt");
    }
    stdfs::remove_all(destination);
    const RecoveryReport gone = recover();
    EXPECT_TRUE(gone.empty()) << recovery_report_text(gone, UiLanguage::English).value_or("");
    EXPECT_EQ(record_count(), 0u);
}

// A run killed after its staged folder on a WebDAV share was verified and
// before it was published: the share's bridge cannot rename a folder into
// place, so the next start makes it there and fills it, as the run would have.
TEST_F(RecoveryRunTest, AStagedFolderOnAShareThatCannotRenameFoldersIsFinishedByItsEntries) {
    vorna::testing::LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare dav = shares.dav();
    const std::string source = make_source("tree");
    std::string work;
    {
        auto writer = std::make_shared<JournalStore>(root);
        auto guard = RecoveryGuard::begin(disk, writer, source, dav.mounted.string(), "tree", false,
                                          SourceItem{*disk.fingerprint(source), *disk.identity(source)});
        ASSERT_TRUE(guard) << guard.error().display_text();
        work = guard->work_folder_path();
        ASSERT_TRUE(disk.copy_tree(source, guard->staged_path(), guard->copy_flush()));
        ASSERT_TRUE(guard->record_payload());
    }

    RecoveryReport report = recover();

    const std::string target = (dav.mounted / "tree").string();
    EXPECT_EQ(report.finished, std::vector<std::string>{target}) << recovery_report_text(report, UiLanguage::English).value_or("");
    EXPECT_TRUE(report.held.empty());
    EXPECT_EQ(vorna::testing::read_file(dav.served / "tree/a.txt"), "alpha tree");
    EXPECT_EQ(vorna::testing::read_file(dav.served / "tree/inner/b.txt"), "beta tree");
    EXPECT_FALSE(exists(work));
    EXPECT_EQ(record_count(), 0u);
}

// A verified staged copy that cannot be published (its name taken since)
// is only a copy while its files still equal the original's: it goes with
// its record, at every start the same; one whose original was edited inside
// since (its folder's dates do not show it) is held.
TEST_F(RecoveryRunTest, AStagedCopyThatCannotBePublishedGoesWhileItHoldsOnlyTheOriginalsFiles) {
    struct Case {
        std::string name;
        bool moving;
        bool edited;
    };
    const Case cases[] = {{"taken-copy", false, false}, {"taken-move", true, false}, {"taken-edited", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interrupted left = interrupt_at(Stage::Payload, c.moving, c.name);
        std::ofstream(left.target) << "someone else's";
        if (c.edited) std::ofstream(left.source + "/a.txt") << "edited";

        RecoveryReport report = recover();

        EXPECT_EQ(vorna::testing::read_file(left.target), "someone else's");
        EXPECT_TRUE(exists(left.source + "/inner/b.txt"));
        EXPECT_EQ(report.held, c.edited ? std::vector<std::string>{left.work} : std::vector<std::string>{});
        EXPECT_EQ(exists(left.work + "/" + c.name + "/a.txt"), c.edited);
        EXPECT_EQ(record_count(), c.edited ? 1u : 0u);
        EXPECT_TRUE(report.finished.empty() && report.originals_left.empty());
        stdfs::remove_all(left.work);
        (void)recover();
    }
}

// A copy killed after its last file left the copy's own staging folder and
// before that folder was removed leaves it, empty, in the work folder: the
// work folder still goes once the copy is in place, and no hidden folder
// stays without a record.
TEST_F(RecoveryRunTest, AWorkFolderLeftWithAnEmptyStagingFolderGoesOnceItsCopyIsPublished) {
    Interrupted left = interrupt_at(Stage::Copied, true, "staged");
    stdfs::create_directory(left.work + "/" + new_work_folder_name());

    RecoveryReport report = recover();

    EXPECT_EQ(report.finished, std::vector<std::string>{left.target});
    EXPECT_EQ(report.originals_left, std::vector<std::string>{left.source});
    EXPECT_FALSE(exists(left.work));
    EXPECT_EQ(record_count(), 0u);
}

// A folder filled in place that the next start cannot complete (a file of
// the same name, not the fill's, stands where a staged one goes) is taken
// back while it holds only copies of the original's files, and with it the
// rest of the staged copy; one holding anything else stays and is named as
// incomplete, its place with it.
TEST_F(RecoveryRunTest, AFolderFilledInPlaceThatCannotBeCompletedIsTakenBackOrNamedIncomplete) {
    struct Case {
        std::string name;
        std::string standing; // the file at inner/b.txt in the folder made
        bool incomplete;
    };
    const Case cases[] = {{"copies-only", "beta copies-only", false}, {"someone-elses", "someone else's", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interrupted left = interrupt_at(Stage::Payload, false, c.name);
        fill_in_place_whole(left, c.name);
        stdfs::create_directories(left.work + "/" + c.name + "/inner");
        stdfs::rename(left.target + "/inner/b.txt", left.work + "/" + c.name + "/inner/b.txt");
        std::ofstream(left.target + "/inner/b.txt") << c.standing;

        RecoveryReport report = recover();

        EXPECT_TRUE(report.finished.empty());
        EXPECT_EQ(exists(left.target), c.incomplete);
        EXPECT_EQ(exists(left.work), c.incomplete);
        EXPECT_EQ(record_count(), c.incomplete ? 1u : 0u);
        EXPECT_EQ(report.incomplete, c.incomplete ? std::vector<std::string>{left.target} : std::vector<std::string>{});
        EXPECT_EQ(report.held, c.incomplete ? std::vector<std::string>{left.work} : std::vector<std::string>{});
        if (c.incomplete) {
            EXPECT_EQ(vorna::testing::read_file(left.target + "/inner/b.txt"), "someone else's");
            const std::string text = recovery_report_text(report, UiLanguage::English).value_or("");
            EXPECT_NE(text.find("\n1 folder has only part of a copy that could not be finished. The rest is kept "
                                "in a temporary folder in the same place: someone-elses (dest)"),
                      std::string::npos)
                << text;
        }
        EXPECT_TRUE(exists(left.source + "/inner/b.txt"));
    }
}

// A verified copy staged on each password-protected share, whose name was
// taken there before it could be published: while the share is not mounted
// (a new session of the desktop) the recovery waits without a word; once it
// is mounted again (its items numbered anew) the stage goes from the server,
// being only a copy of the unchanged original.
TEST_F(RecoveryRunTest, AHeldCopysStageOnAShareGoesOnceTheShareIsMountedAgain) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const auto mount = [&](const vorna::testing::LoopbackShare& share) {
        const auto mounted = vorna::testing::run_child({"gio", "mount", share.address}, {.input = shares.gio_answers()});
        EXPECT_EQ(mounted.exit_code, 0) << mounted.out << mounted.err;
        EXPECT_TRUE(vorna::testing::eventually([&] { return shares.mounted(share); }));
    };
    struct Left {
        vorna::testing::LoopbackShare share;
        std::string work;
    };
    std::vector<Left> left;
    for (const vorna::testing::LoopbackShare& share : {shares.dav(), shares.smb()}) {
        mount(share);
        const std::string source = make_source("tree-" + share.served.filename().string());
        auto writer = std::make_shared<JournalStore>(root);
        auto guard = RecoveryGuard::begin(disk, writer, source, share.mounted.string(), "tree", false,
                                          SourceItem{*disk.fingerprint(source), *disk.identity(source)});
        ASSERT_TRUE(guard) << guard.error().display_text();
        ASSERT_TRUE(disk.copy_tree(source, guard->staged_path(), guard->copy_flush()));
        ASSERT_TRUE(guard->record_payload());
        left.push_back({share, guard->work_folder_path()});
        std::ofstream(share.served / "tree") << "someone else's";
    }
    ASSERT_EQ(shares.restart_bridge(), "");

    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(record_count(), 2u);

    for (const Left& each : left) mount(each.share);
    const RecoveryReport report = recover();
    EXPECT_TRUE(report.empty()) << recovery_report_text(report, UiLanguage::English).value_or("");
    EXPECT_EQ(record_count(), 0u);
    for (const Left& each : left) {
        SCOPED_TRACE(each.share.address);
        EXPECT_FALSE(stdfs::exists(each.share.served / path_name(each.work))) << "the stage is gone from the server";
        EXPECT_EQ(vorna::testing::read_file(each.share.served / "tree"), "someone else's");
    }
}

TEST_F(RecoveryRunTest, WorkFolderGoneRemovesTheRecordSilently) {
    Interrupted left = interrupt_at(Stage::Begun, false, "vanished");
    stdfs::remove(left.work);

    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(record_count(), 0u);
    EXPECT_FALSE(exists(root + "/" + left.record.run + ".lock"));
}

TEST_F(RecoveryRunTest, MissingJournalGivesAnEmptyReport) {
    RecoveryReport report = recover();
    EXPECT_TRUE(report.empty());
    EXPECT_FALSE(recovery_report_text(report, UiLanguage::English));
    EXPECT_FALSE(exists(root));
}

} // namespace
} // namespace vorna::core
