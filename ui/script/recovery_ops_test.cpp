// The recovery steps over a real journal and real staged copies: an
// interrupted transfer is left behind, undone by "recover" and counted by
// the "recovery" condition; journals and records that lead outside the
// run's root folder are refused.
#include "ui/script/recovery_ops.h"

#include <gtest/gtest.h>

#include "core/transfer/journal_store.h"
#include "core/transfer/recovery_guard.h"
#include "ui/script/view_step_testing.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

class RecoverySteps : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "alpha");
        temp.make_folder("root/dest");
        temp.make_folder("outside");
        open();
    }
    std::string path(std::string_view name) const { return root + "/" + std::string(name); }
    std::vector<std::string> work_folders(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(".vorna-work-")) names.push_back(entry.path().filename());
        }
        return names;
    }
    StepOutcome stage(std::string_view extra = "") {
        return run(R"({"op": "recovery_stage", "source": "$ROOT/a.txt", "folder": "$ROOT/dest", "name": "a.txt", )"
                   R"("journal": "$ROOT/journal")" +
                   std::string(extra) + "}");
    }
};

TEST_F(RecoverySteps, AStagedCopyIsFinishedAndOneWhoseOriginalChangedIsHeld) {
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.effects->recovery_summary.reset(); });
    EXPECT_EQ(stage(R"(, "verified": true)"), StepOutcome::done("a.txt"));
    ASSERT_EQ(work_folders(temp / "root/dest").size(), 1u);
    EXPECT_FALSE(fs::exists(temp / "root/dest/a.txt"));
    EXPECT_EQ(run(R"({"op": "recover", "journal": "$ROOT/journal"})"),
              StepOutcome::done("완료 1, 보류 0, 남은 원본 0, 확인 필요 0, 권한 실패 0, 거부 0"));
    EXPECT_EQ(vorna::testing::read_file(temp / "root/dest/a.txt"), "alpha");
    EXPECT_TRUE(work_folders(temp / "root/dest").empty());
    EXPECT_EQ(expect(R"("recovery": {"completed": 1, "pending": 0})"),
              StepOutcome::done(R"(recovery {"completed":1,"pending":0})"));

    fs::remove(temp / "root/dest/a.txt");
    EXPECT_EQ(stage(), StepOutcome::done("a.txt"));
    temp.write_file("root/a.txt", "changed since");
    EXPECT_EQ(run(R"({"op": "recover", "journal": "$ROOT/journal"})"),
              StepOutcome::done("완료 0, 보류 1, 남은 원본 0, 확인 필요 0, 권한 실패 0, 거부 0"));
    EXPECT_EQ(work_folders(temp / "root/dest").size(), 1u) << "held where it is";
    EXPECT_EQ(expect(R"("recovery": {"completed": 1})"), StepOutcome::failed("복구 completed 0개 != 1개"))
        << "each recover replaces the last report";

    EXPECT_EQ(run(R"({"op": "recover", "journal": "$ROOT/no-journal"})"),
              StepOutcome::done("완료 0, 보류 0, 남은 원본 0, 확인 필요 0, 권한 실패 0, 거부 0"));
    EXPECT_EQ(expect(R"("recovery": {"pending": 0})").state, StepOutcome::State::done);
}

TEST_F(RecoverySteps, StagingRefusesMissingArgumentsAPlaceOutsideTheRootAndAFolderSource) {
    const std::string outside = (temp / "outside").string();
    const struct {
        std::string step;
        StepOutcome outcome;
    } cases[] = {
        {R"({"op": "recovery_stage", "source": "$ROOT/a.txt", "folder": "$ROOT/dest", "name": "a.txt"})",
         StepOutcome::failed("source, folder, name, journal이 필요합니다")},
        {R"({"op": "recovery_stage", "source": "$ROOT/a.txt", "folder": ")" + outside +
             R"(", "name": "a.txt", "journal": "$ROOT/journal"})",
         StepOutcome::failed(outside + "은(는) 시나리오 폴더 밖입니다")},
        {R"({"op": "recovery_stage", "source": "$ROOT/a.txt", "folder": "$ROOT/dest", "name": "a.txt", "journal": ")" +
             outside + R"("})",
         StepOutcome::failed(outside + "은(는) 시나리오 폴더 밖입니다")},
        {R"({"op": "recover"})", StepOutcome::failed("journal이 없습니다")},
        {R"({"op": "recover", "journal": ")" + outside + R"("})", StepOutcome::failed(outside + "은(는) 시나리오 폴더 밖입니다")},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.step), c.outcome) << c.step;
    EXPECT_TRUE(fs::is_empty(temp / "outside"));

    temp.make_folder("root/folder-source");
    const StepOutcome refused = run(R"({"op": "recovery_stage", "source": "$ROOT/folder-source", "folder": "$ROOT/dest", )"
                                    R"("name": "f", "journal": "$ROOT/journal"})");
    EXPECT_EQ(refused.state, StepOutcome::State::failed);
    EXPECT_TRUE(refused.text.starts_with("복구 상태를 만들지 못했습니다: ")) << refused.text;
    EXPECT_EQ(core::JournalStore(path("journal")).load_records().records.size(), 1u) << "the record is left behind";
}

// The recovery acts only inside the root: a record whose folder lies outside
// is counted as rejected and its work folder stays untouched.
TEST_F(RecoverySteps, ARecordThatLeadsOutsideTheRootIsRejected) {
    temp.write_file("outside/b.txt", "beta");
    {
        auto journal = std::make_shared<const core::JournalStore>(path("journal"));
        auto guard = core::RecoveryGuard::begin(*h.services.fs, journal, (temp / "outside/b.txt").string(),
                                                (temp / "outside").string(), "c.txt", false, std::nullopt);
        ASSERT_TRUE(guard);
        fs::copy_file(temp / "outside/b.txt", guard->staged_path());
        ASSERT_TRUE(guard->record_payload());
    }
    ASSERT_EQ(work_folders(temp / "outside").size(), 1u);
    EXPECT_EQ(run(R"({"op": "recover", "journal": "$ROOT/journal"})"),
              StepOutcome::done("완료 0, 보류 0, 남은 원본 0, 확인 필요 0, 권한 실패 0, 거부 1"));
    EXPECT_FALSE(fs::exists(temp / "outside/c.txt"));
    EXPECT_EQ(work_folders(temp / "outside").size(), 1u);
    EXPECT_EQ(expect(R"("recovery": {"rejected": 1})").state, StepOutcome::State::done);

    EXPECT_TRUE(script_path_inside(path("dest/x"), root));
    EXPECT_FALSE(script_path_inside((temp / "outside/b.txt").string(), root));
    EXPECT_TRUE(script_path_inside(path("dest/\xff"), root)) << "bytes that are no UTF-8 are replaced";
}

// A journal folder swapped for a link to elsewhere after the path was
// checked is not opened.
TEST_F(RecoverySteps, AJournalThatIsALinkIsNeverOpened) {
    fs::create_directory_symlink(temp / "outside", temp / "root/linked-journal");
    temp.make_folder("root/inner");
    fs::create_directory_symlink(temp / "root/inner", temp / "root/inner-link");
    EXPECT_EQ(run(R"({"op": "recover", "journal": "$ROOT/linked-journal"})"),
              StepOutcome::failed(path("linked-journal") + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_EQ(run(R"({"op": "recovery_stage", "source": "$ROOT/a.txt", "folder": "$ROOT/dest", "name": "a.txt", )"
                  R"("journal": "$ROOT/inner-link"})")
                  .state,
              StepOutcome::State::failed)
        << "a link in the journal's place is refused even when it leads inside";
    EXPECT_TRUE(fs::is_empty(temp / "root/inner"));
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
}

} // namespace
} // namespace vorna::ui
