// Archive jobs of a window over real archives: the queued run of opened
// archives under one progress sheet and how it ends, the password it asks
// for, cancelling, a second job refused with a notice, and the progress
// figures the displays show.
#include "ui/explorer/archive_jobs.h"

#include <gtest/gtest.h>

#include "core/archive/archive_model.h"
#include "ui/explorer/archive_window_test_harness.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/archive_password_sheet.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ArchiveWindow;

class ArchiveJobs : public ArchiveWindow {
  protected:
    kelv::Entity<ExplorerView> view = h.open(folder.string());

    void open_files(const std::vector<std::string>& paths) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            for (const std::string& path : paths)
                open_archive_file(v, path, cx);
        });
    }
    bool progress_sheet_open() {
        const std::optional<Sheet>& open = h.read(view).sheet;
        return open && open->is<sheet::ArchiveProgress>();
    }
    const sheet::ArchivePassword* password_sheet() {
        const std::optional<Sheet>& open = h.read(view).sheet;
        return open ? open->get_if<sheet::ArchivePassword>() : nullptr;
    }
    std::vector<std::string> selected_names() {
        std::vector<std::string> names;
        for (const core::Entry& entry : h.read(view).selected_entries())
            names.emplace_back(entry.name());
        return names;
    }
};

TEST_F(ArchiveJobs, ArchivesOpenedInARowAreExtractedInTurnUnderOneProgressSheet) {
    write_tree();
    const std::string a = zip("a.zip", {"top.txt"});
    const std::string b = zip("b.zip", {"docs"});
    const std::string c = zip("c.zip", {"top.txt", "empty"});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_archive_file(v, a, cx);
        open_archive_file(v, b, cx);
        open_archive_file(v, a, cx); // already waiting: once is enough
        open_archive_file(v, c, cx);
    });
    // All three are done; the sheet, opened once, stays up 600 ms from the start.
    ASSERT_TRUE(progress_sheet_open());
    const sheet::ArchiveProgress* first_sheet = h.read(view).sheet->get_if<sheet::ArchiveProgress>();
    // A lone item lands as itself, several in a folder named after the archive.
    EXPECT_EQ(fs::file_size(folder / "top.txt"), 3u);
    EXPECT_EQ(fs::file_size(folder / "docs" / "readme.txt"), 14u);
    EXPECT_TRUE(fs::is_directory(folder / "c" / "empty"));
    ASSERT_TRUE(h.read(view).archive->run);
    EXPECT_TRUE(h.read(view).archive->run->finishing);
    EXPECT_TRUE(h.read(view).archive->archive_jobs.empty());

    h.t.advance_clock(599ms);
    ASSERT_TRUE(progress_sheet_open());
    EXPECT_EQ(h.read(view).sheet->get_if<sheet::ArchiveProgress>(), first_sheet) << "never opened again";
    h.t.advance_clock(1ms);
    EXPECT_FALSE(h.read(view).sheet) << "closed, and no message: nothing failed";
    EXPECT_FALSE(h.read(view).archive->run);
    std::vector<std::string> selected = selected_names();
    std::ranges::sort(selected);
    EXPECT_EQ(selected, (std::vector<std::string>{"c", "docs", "top.txt"})) << "the outputs are shown selected";
}

TEST_F(ArchiveJobs, TheProgressLoopStopsWithoutARedrawOnceTheJobsEndAndTheNextJobStartsItsOwn) {
    write_tree();
    const std::string a = zip("a.zip", {"top.txt"});
    const std::string b = zip("b.zip", {"docs"});
    open_files({a});
    // The job ended before the loop's first tick.
    ASSERT_TRUE(h.read(view).archive->archive_jobs.empty());
    EXPECT_TRUE(h.read(view).archive->ticker_running);
    const std::uint64_t renders = h.read(view).render_count;
    h.t.advance_clock(120ms);
    EXPECT_FALSE(h.read(view).archive->ticker_running) << "the tick cleared the flag";
    EXPECT_EQ(h.read(view).render_count, renders) << "and drew nothing";
    h.t.advance_clock(600ms);

    open_files({b});
    EXPECT_TRUE(h.read(view).archive->ticker_running) << "a loop of its own";
    // While a job runs a tick redraws and goes on.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.archive->archive_jobs.emplace_back();
        EXPECT_TRUE(archive_progress_tick(v, cx));
        v.archive->archive_jobs.clear();
        EXPECT_FALSE(archive_progress_tick(v, cx));
    });
}

TEST_F(ArchiveJobs, OpeningAnArchiveRowExtractsIt) {
    write_tree();
    pack({"tar", "-cJf", (folder / "b.tar.xz").string(), "docs", "top.txt"});
    h.dispatch(view, {core::ScreenCommand::Refresh{}});
    const std::vector<std::string> rows = h.row_names(view);
    const auto row = std::ranges::find(rows, "b.tar.xz");
    ASSERT_NE(row, rows.end());
    h.dispatch(view, {core::ScreenCommand::ActivateRow{static_cast<std::uint64_t>(row - rows.begin())}});
    EXPECT_TRUE(progress_sheet_open());
    EXPECT_EQ(fs::file_size(folder / "b" / "docs" / "readme.txt"), 14u);
    h.t.advance_clock(600ms);
    EXPECT_EQ(selected_names(), std::vector<std::string>{"b"});
}

TEST_F(ArchiveJobs, ARunEndsNoSoonerThan600MsAfterItBegan) {
    write_tree();
    const std::string a = zip("a.zip", {"top.txt"});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_archive_file(v, a, cx);
        // The job took 100 ms.
        v.archive->run->started -= 100ms;
    });
    ASSERT_TRUE(progress_sheet_open());
    h.t.advance_clock(499ms);
    EXPECT_TRUE(progress_sheet_open());
    h.t.advance_clock(1ms);
    EXPECT_FALSE(progress_sheet_open());

    // A job that took longer ends its run at once.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_archive_file(v, zip("b.zip", {"docs"}), cx);
        v.archive->run->started -= 700ms;
    });
    EXPECT_FALSE(progress_sheet_open());
    EXPECT_TRUE(fs::is_directory(folder / "docs"));
}

TEST_F(ArchiveJobs, CancelEndsTheRunAtOnceAndDropsTheQueuedArchivesSilently) {
    write_tree();
    const std::string a = zip("a.zip", {"docs"});
    const std::string b = zip("b.zip", {"top.txt"});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_archive_file(v, a, cx);
        open_archive_file(v, b, cx);
        close_sheet(v, cx); // Cancel, before the first job has run
    });
    EXPECT_FALSE(h.read(view).sheet) << "no message";
    EXPECT_FALSE(h.read(view).archive->run);
    EXPECT_TRUE(h.read(view).archive->log.queue.empty());
    EXPECT_FALSE(fs::exists(folder / "top.txt")) << "the queued archive is not extracted";
    EXPECT_TRUE(h.read(view).archive->archive_jobs.empty());
    // Whatever the cancelled job left is only shown, in a new log.
    EXPECT_TRUE(h.read(view).archive->log.produced.empty());
}

TEST_F(ArchiveJobs, AnEncryptedArchiveOfTheRunAsksWithItsNameAndCancelSkipsIt) {
    write_tree();
    const std::string secret = encrypted_7z("secret.7z", "right");
    const std::string plain = zip("plain.zip", {"top.txt"});
    const std::string again = encrypted_7z("again.7z", "right");
    open_files({secret, plain, again});
    ASSERT_TRUE(password_sheet());
    EXPECT_FALSE(password_sheet()->wrong_password);
    EXPECT_FALSE(h.read(view).archive->run) << "the run waits for the password";
    EXPECT_TRUE(h.t.bounds_of(h.last_window, "dialog-cancel"));

    h.t.click_id(h.last_window, "dialog-cancel");
    EXPECT_FALSE(fs::exists(folder / "secret"));
    EXPECT_TRUE(fs::exists(folder / "top.txt")) << "the next archive ran";
    ASSERT_TRUE(password_sheet()) << "the third asks in turn";

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sheets->sheet_inputs[0]->set_text("wrong");
        confirm_sheet(v, cx);
    });
    ASSERT_TRUE(password_sheet());
    EXPECT_TRUE(password_sheet()->wrong_password);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sheets->sheet_inputs[0]->set_text("right");
        confirm_sheet(v, cx);
    });
    EXPECT_TRUE(progress_sheet_open());
    h.t.advance_clock(600ms);
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(fs::file_size(folder / "again" / "docs" / "readme.txt"), 14u);
}

TEST_F(ArchiveJobs, ASecondJobWhileOneRunsIsRefusedWithANotice) {
    write_tree();
    const std::string a = zip("a.zip", {"top.txt"});
    const std::string b = zip("b.zip", {"docs"});
    const auto extract_here = [](const std::string& archive) {
        return core::ArchiveTask{core::ArchiveTask::ExtractHere{.archive = archive, .password = std::nullopt}};
    };
    bool first = false;
    bool second = true;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        first = start_archive_job(v, extract_here(a), {}, cx);
        second = start_archive_job(v, extract_here(b), {}, cx);
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(h.read(view).sheets->notice, "Extracting 'a.zip' is still running. Try again once it has finished.");
    EXPECT_TRUE(fs::exists(folder / "top.txt"));
    EXPECT_FALSE(fs::exists(folder / "docs"));
    EXPECT_TRUE(h.read(view).archive->archive_jobs.empty());
    EXPECT_EQ(selected_names().size(), 1u) << "the output is shown selected";
}

TEST_F(ArchiveJobs, AFailedJobOutsideTheRunReportsWithItsTitle) {
    const std::string missing = (folder / "gone.zip").string();
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        start_archive_job(v, {core::ArchiveTask::ExtractHere{.archive = missing, .password = std::nullopt}}, {}, cx);
    });
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_EQ(h.read(view).sheet->name(), "message");
    EXPECT_TRUE(h.read(view).archive->archive_jobs.empty());
}

TEST_F(ArchiveJobs, ProgressCardsCancelTheirJob) {
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.archive->archive_jobs.push_back(
            {.id = 7, .task = {core::ArchiveTask::ExtractHere{.archive = "/x/a.zip", .password = {}}}});
        cx.notify();
    });
    ASSERT_TRUE(h.t.bounds_of(h.last_window, "archive-progress-7"));
    h.t.click_id(h.last_window, "archive-cancel-7");
    EXPECT_TRUE(h.read(view).archive->archive_jobs.front().cancel->load());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.archive->archive_jobs.clear();
        cx.notify();
    });
}

TEST(ArchiveProgressFigures, FractionPercentAndItem) {
    struct Case {
        std::optional<std::string> current;
        std::uint64_t done, total;
        bool finished;
        std::string percent;
    };
    const std::vector<Case> cases = {
        {"a", 1, 200, false, "1%"},         {"a", 1, 400, false, "0%"}, {"a", 199, 200, false, "100%"},
        {"a", 300, 200, false, "100%"},     {"a", 5, 0, false, "0%"},   {std::nullopt, 5, 10, false, "0%"},
        {std::nullopt, 0, 0, true, "100%"}, {"a", 1, 3, false, "33%"},
    };
    for (const Case& c : cases) {
        const ArchiveProgressValue value{c.current, c.done, c.total};
        EXPECT_EQ(archive_progress_percent(archive_progress_fraction(value, c.finished)), c.percent)
            << c.done << "/" << c.total;
    }
    EXPECT_EQ(archive_progress_title(core::UiLanguage::English, std::nullopt), "Preparing");
    EXPECT_EQ(archive_progress_title(core::UiLanguage::English, std::string()), "Preparing");
    EXPECT_EQ(archive_progress_title(core::UiLanguage::English, "docs/deep/data.bin"), "data.bin");
}

} // namespace
} // namespace vorna::ui
