// The background work a window starts comes back to it on the main thread
// through its weak handle: each continuation here runs once against a live
// window (its effect shows) and once after the window closed (nothing runs,
// nothing shows in the window left open, and the closed view is freed: no
// task kept it alive).
#include <gtest/gtest.h>

#include <functional>

#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/sheets/sheet.h"
#include "ui/explorer/effects.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;
using testing::ExplorerHarness;
using vorna::testing::TempFolder;

class ViewCallbacks : public ::testing::Test {
protected:
    TempFolder temp;
    testing::ScopedEnv home{"HOME", (temp / "home").string()};
    ExplorerHarness h{temp / "data"};
    std::filesystem::path here = temp.make_folder("here");
    std::filesystem::path there = temp.make_folder("there");
};

TEST_F(ViewCallbacks, EachContinuationRunsForALiveWindowAndIsDroppedForAClosedOne) {
    temp.write_file("here/a.txt", "a");
    temp.write_file("here/box/b.bin", std::string(100, 'b'));
    const std::string box = (here / "box").string();
    struct Case {
        const char* name;
        std::function<void(ExplorerView&, ExplorerView::Cx&)> start;
        std::function<bool(const ExplorerView&)> done; // read on the live window
    };
    const Case cases[] = {
        {"notice expiry", [](ExplorerView& v, ExplorerView::Cx& cx) { show_notice(v, "hello", cx); },
         [](const ExplorerView& v) { return !v.sheets->notice.has_value(); }},
        {"folder size", [&](ExplorerView& v, ExplorerView::Cx& cx) { request_folder_size(v, box, 3.0, cx); },
         [&](const ExplorerView& v) { return v.folder_sizes->state_of(box, 3.0).second == FolderSizeState::complete; }},
        {"copy finished",
         [&](ExplorerView& v, ExplorerView::Cx& cx) {
             run_file_operation(v, core::FileOperation{.kind = core::OperationKind::Copy,
                                                       .items = {(here / "a.txt").string()},
                                                       .destination = there.string()},
                                   cx);
         },
         [](const ExplorerView& v) { return v.effects->running_operations == 0 && !v.sheet; }},
    };
    auto survivor = h.open(there.string());
    for (const Case& c : cases) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closed ? ", closed" : ", live"));
            std::filesystem::remove(there / "a.txt");
            std::optional<kelv::Entity<ExplorerView>> view = h.open(here.string());
            const kelv::WeakEntity<ExplorerView> weak = view->downgrade();
            view->update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { c.start(v, cx); });
            if (closed) {
                h.t.app().close_window(h.last_window);
                view.reset();
            }
            ::testing::internal::CaptureStderr();
            h.t.run_until_parked();
            h.t.advance_clock(5s);
            const std::string printed = ::testing::internal::GetCapturedStderr();
            if (closed) {
                EXPECT_FALSE(weak.upgrade()) << "the closed view is freed";
                EXPECT_FALSE(h.read(survivor).sheet) << "nothing shows elsewhere";
                EXPECT_EQ(printed, "");
            } else {
                EXPECT_TRUE(c.done(h.read(*view)));
                h.t.app().close_window(h.last_window);
            }
        }
    }
    EXPECT_TRUE(std::filesystem::exists(there / "a.txt")) << "the copy of the closed window still ran";
}

} // namespace
} // namespace vorna::ui
