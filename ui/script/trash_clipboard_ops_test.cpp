// The Trash steps over the real Trash of a private home folder: counting
// it, restoring and purging the items selected in the Trash listing, and
// refusing items the run did not delete from inside its folder.
#include "ui/script/trash_clipboard_ops.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/trash/trash_browser.h"
#include "platform/trash/trash_mover.h"
#include "test_support/patience.h"
#include "testing/trash_home.h"
#include "ui/script/view_step_testing.h"
#include "ui/sheets/delete_sheet.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

class TrashSteps : public vorna::testing::TrashTest {
  protected:
    TrashSteps() {
        make_trash(home_trash());
        h.services.trash_source = browser;
    }
    void SetUp() override {
        platform::TrashMover mover(home_trash());
        for (const char* name : {"root/f1.txt", "root/f2.txt", "home/g.txt"}) {
            const std::string file = temp.write_file(name, "x").string();
            ASSERT_TRUE(mover.trash(file));
        }
        view = h.open(root);
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.window_id = h.last_window; });
    }
    StepOutcome run(std::string_view step) {
        return script_testing::run_view_step(h, view, root, step).value_or(StepOutcome::failed("still running"));
    }
    template <class P>
    bool run_until(P done) {
        const auto limit = std::chrono::steady_clock::now() + vorna::testing::event_patience;
        while (std::chrono::steady_clock::now() < limit) {
            h.t.run_until_parked();
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    void show_trash() {
        h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
        ASSERT_TRUE(run_until([&] { return h.read(view).focused_pane().rows.size() == 3; }));
    }

    std::shared_ptr<platform::TrashBrowser> browser =
        std::make_shared<platform::TrashBrowser>([] { return std::vector<std::string>{}; });
    ui::testing::ExplorerHarness h{temp / "data"};
    std::string root = temp.make_folder("root").string();
    kelv::Entity<ExplorerView> view;
};

TEST_F(TrashSteps, ItemsDeletedFromTheRootAreRestoredOrOfferedForPurgingAndOthersAreRefused) {
    EXPECT_EQ(run(R"({"op": "probe_trash"})"), StepOutcome::done("휴지통 3개"));
    show_trash();
    EXPECT_EQ(run(R"({"op": "trash_restore"})"), StepOutcome::failed("선택한 항목이 없습니다"));
    EXPECT_EQ(run(R"({"op": "trash_purge"})"), StepOutcome::failed("선택한 항목이 없습니다"));

    ASSERT_TRUE(run(R"({"op": "select", "name": "g.txt"})").ok());
    const std::string trashed_g = h.read(view).screen.active_tab_snapshot().front();
    EXPECT_EQ(run(R"({"op": "trash_restore"})"), StepOutcome::failed(trashed_g + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_EQ(run(R"({"op": "trash_purge"})"), StepOutcome::failed(trashed_g + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_FALSE(h.read(view).sheet);

    ASSERT_TRUE(run(R"({"op": "select", "name": "f1.txt"})").ok());
    EXPECT_EQ(run(R"({"op": "trash_restore"})"), StepOutcome::done("1개"));
    EXPECT_TRUE(run_until([&] { return fs::exists(temp / "root/f1.txt"); }));
    EXPECT_EQ(run(R"({"op": "wait_exists", "path": "$ROOT/f1.txt"})"), StepOutcome::done(root + "/f1.txt 0ms"));

    ASSERT_TRUE(run(R"({"op": "select", "name": "f2.txt"})").ok());
    EXPECT_EQ(run(R"({"op": "trash_purge"})"), StepOutcome::done("1개"));
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_TRUE(h.read(view).sheet->is<sheet::DeletePermanently>());
    EXPECT_EQ(run(R"({"op": "expect", "dialog": "purge"})"), StepOutcome::done("dialog purge"));
    EXPECT_EQ(run(R"({"op": "probe_trash"})"), StepOutcome::done("휴지통 2개")) << "nothing gone before the answer";
}

// A cut list asks the next paste to move its items: only the run's own may be on it.
TEST_F(TrashSteps, AFileListIsCutOnlyFromInsideTheRoot) {
    const std::string outside = path("home/g.txt");
    EXPECT_EQ(run(R"({"op": "os_clipboard_files", "cut": true, "paths": ["$ROOT/f1.txt", ")" + outside + R"("]})"),
              StepOutcome::failed(outside + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_EQ(run(R"({"op": "os_clipboard_files", "paths": ")" + outside + R"("})"),
              StepOutcome::failed("시스템 클립보드에 쓰지 못했습니다: 파일 클립보드가 없습니다"))
        << "a copied list is only read; this window has no system clipboard";
}

TEST_F(TrashSteps, ThePlaceThatMayNotBeEjectedIsRefused) {
    EXPECT_EQ(run(R"({"op": "try_eject", "path": "/"})"), StepOutcome::done("꺼낼 수 없는 위치입니다."));
    EXPECT_EQ(run(R"({"op": "try_eject"})"), StepOutcome::failed("path가 없습니다"));
}

} // namespace
} // namespace vorna::ui
