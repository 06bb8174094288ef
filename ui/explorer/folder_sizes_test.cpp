// Folder sizes, folder colours and the redraws after new thumbnails or icons,
// on the kelv test platform over real folders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelv/element/media.h"
#include "test_support/temp_folder.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"
#include "ui/chrome/folder_color_store.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/folder_sizes.h"
#include "core/fs/item_kind.h"
#include "ui/explorer/repaint_listeners.h"
#include "ui/listing/thumbnail_workers.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

TEST(FolderSizeKey, IsThePathANulAndTheWholeSecondsOfTheTime) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> modified;
        std::int64_t stamp;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{std::nan(""), 0}, Case{1700000000.9, 1700000000}, Case{-1.5, -1},
                          Case{1e300, max}, Case{inf, max}, Case{-inf, min}, Case{9223372036854775807.0, max}}) {
        SCOPED_TRACE(c.modified ? std::to_string(*c.modified) : "none");
        EXPECT_EQ(folder_size_stamp(c.modified), c.stamp);
    }
    // A time a nanosecond before the next second keeps its own second.
    EXPECT_EQ(folder_size_stamp(core::epoch_seconds(1700000000, 999999999)), 1700000000);
    EXPECT_EQ(folder_size_key("/a/b", 12.7), std::string("/a/b\0" "12", 7));
    EXPECT_EQ(folder_size_key("/a/b", std::nullopt), folder_size_key("/a/b", 0.4)) << "no time is stamp 0";
}

TEST(FolderSizeText, ShowsCountingTheSizeAndACutCount) {
    const core::SizeSummary summary{.total_bytes = 2048, .files = 3, .folders = 1, .unreadable_folders = 0, .complete = true};
    EXPECT_EQ(folder_size_text(core::UiLanguage::English, nullptr), "Calculating");
    const FolderSize done{summary, FolderSizeState::complete};
    const FolderSize cut{summary, FolderSizeState::partial};
    const std::string whole = folder_size_text(core::UiLanguage::English, &done);
    EXPECT_TRUE(whole.ends_with(" (3 files)")) << whole;
    EXPECT_EQ(folder_size_text(core::UiLanguage::English, &cut), whole + ", partially calculated");
    // Unreadable folders are said after the cut; the count of files is grouped.
    const FolderSize unreadable{{.total_bytes = 2048, .files = 1234, .unreadable_folders = 2}, FolderSizeState::partial};
    EXPECT_TRUE(folder_size_text(core::UiLanguage::English, &unreadable)
                    .ends_with(" (1,234 files), partially calculated, some folders could not be read"))
        << folder_size_text(core::UiLanguage::English, &unreadable);
}

class FolderServices : public ::testing::Test {
protected:
    TempFolder temp;
    std::filesystem::path place = temp.make_folder("place");
    ExplorerHarness h{temp / "data"};
};

TEST_F(FolderServices, AFolderIsCountedOncePerModificationTimeInTheBackground) {
    temp.write_file("place/box/a.bin", std::string(1000, 'a'));
    temp.write_file("place/box/deep/b.bin", std::string(24, 'b'));
    const std::string box = (place / "box").string();
    auto view = h.open(place.string());
    const auto size_of = [&](std::optional<double> time) { return h.read(view).folder_sizes->state_of(box, time); };

    view.update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { request_folder_size(v, box, 100.0, cx); });
    EXPECT_EQ(size_of(100.0).second, FolderSizeState::counting) << "counting until the count comes back";
    const std::uint64_t renders = h.read(view).render_count;
    h.t.run_until_parked();
    EXPECT_EQ(size_of(100.0), std::make_pair(std::uint64_t{1024}, FolderSizeState::complete));
    EXPECT_EQ(h.read(view).folder_sizes->find(box, 100.0)->summary.files, 2u);
    EXPECT_GT(h.read(view).render_count, renders) << "the window redraws with the size";

    // The same time again is not counted again, even though the folder grew;
    // a new time is.
    temp.write_file("place/box/c.bin", std::string(1000, 'c'));
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { request_folder_size(v, box, 100.0, cx); });
    EXPECT_EQ(size_of(100.0).first, 1024u);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { request_folder_size(v, box, 101.0, cx); });
    EXPECT_EQ(size_of(101.0).first, 2024u);
    EXPECT_EQ(size_of(5.0).second, FolderSizeState::counting) << "a time never asked for";
}

TEST_F(FolderServices, ACountStopsWhenItsWindowGoes) {
    for (int i = 0; i < 40; ++i) temp.write_file("place/box/" + std::to_string(i) + "/f.bin", "x");
    const std::string box = (place / "box").string();
    vorna::testing::RealCoreOs os;
    auto counted = std::make_shared<vorna::testing::HookedFileSystem>(os);
    std::atomic<int> listed_in_box = 0;
    counted->before_list = [&](std::string_view folder) -> std::optional<core::FsError> {
        if (folder.starts_with(box)) ++listed_in_box;
        return std::nullopt;
    };
    h.services.fs = counted;
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        listed_in_box = 0;
        std::optional<kelv::Entity<ExplorerView>> view = h.open(place.string());
        view->update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { request_folder_size(v, box, 7.0, cx); });
        if (closed) {
            h.t.app().close_window(h.last_window);
            view.reset();
        }
        h.t.run_until_parked();
        if (closed) {
            EXPECT_EQ(listed_in_box, 0) << "the walk of a closed window does not read the disk";
        } else {
            EXPECT_EQ(listed_in_box, 41);
            EXPECT_EQ(h.read(*view).folder_sizes->state_of(box, 7.0).second, FolderSizeState::complete);
            h.t.app().close_window(h.last_window);
        }
    }
}

TEST_F(FolderServices, ColorsGoToTheSharedStoreAndTheFirstSelectedFolderCanBeColored) {
    temp.write_file("place/a.txt", "a");
    temp.make_folder("place/b-folder");
    temp.make_folder("place/c-folder");
    const std::string b = (place / "b-folder").string();
    auto view = h.open(place.string());
    const auto color = [&](ExplorerView& v, ExplorerView::Cx& cx, std::uint8_t code) {
        return color_selected_folder(v, code, cx);
    };

    std::expected<std::string, std::string> answer;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { answer = color(v, cx, 1); });
    EXPECT_EQ(answer, std::unexpected(std::string("선택한 폴더가 없습니다")));

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        core::select_all_in_view(v.screen);
        cx.notify();
    });
    std::vector<std::string> selected;
    for (const core::Entry& entry : h.read(view).selected_entries()) selected.emplace_back(entry.name());
    EXPECT_EQ(selected, h.row_names(view)) << "every selected row, in row order";

    struct Step {
        std::uint8_t code;
        std::optional<core::FolderColor> shown;
    };
    for (const Step& step :
         {Step{1, core::FolderColor::green}, Step{6, core::FolderColor::red},
          Step{7, core::FolderColor::red} /* not a colour: unchanged */, Step{no_folder_color, std::nullopt}}) {
        SCOPED_TRACE(int(step.code));
        const std::uint64_t renders = h.read(view).render_count;
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { answer = color(v, cx, step.code); });
        EXPECT_EQ(answer, b) << "the first selected folder";
        EXPECT_EQ(folder_color_of(b), step.shown);
        if (step.code != 7) {
            EXPECT_GT(h.read(view).render_count, renders);
        }
    }
    EXPECT_EQ(folder_color_of((place / "c-folder").string()), std::nullopt) << "only the first folder";
}

TEST_F(FolderServices, NewPicturesRedrawTheWindowOncePerBurstUntilTheWindowGoes) {
    auto workers = std::make_unique<ThumbnailWorkers>(ThumbnailWorkers::Options{
        .cache_folder = std::nullopt,
        .threads = 2,
        .make = [](const ThumbnailKey&) { return std::make_shared<const kelv::ImageData>(kelv::ImageData{1, 1, {}, {0, 0, 0, 255}}); },
        .thread_name = "test-thumbs"});
    auto view = h.open(place.string());
    struct Listener {
        const char* name;
        std::shared_ptr<RepaintSubscription> (*start)(ThumbnailWorkers&, kelv::WeakEntity<ExplorerView>, kelv::App&);
        std::chrono::milliseconds settle;
    };
    std::uint32_t px = 64;
    for (const Listener& l : {Listener{"thumbnails", &thumbnail_repaint_listener, std::chrono::milliseconds{0}},
                              Listener{"app icons", &app_icon_repaint_listener, app_icon_settle}}) {
        SCOPED_TRACE(l.name);
        const std::shared_ptr<RepaintSubscription> listening = l.start(*workers, view.downgrade(), h.t.app());
        const std::uint64_t renders = h.read(view).render_count;
        for (int i = 0; i < 5; ++i) (void)workers->request({.path = "/p/" + std::to_string(i), .px = px, .modified_ms = 0});
        workers->wait_idle();
        h.t.run_until_parked();
        if (l.settle.count() > 0) {
            EXPECT_EQ(h.read(view).render_count, renders) << "the icon listener waits for the burst to end";
            h.t.advance_clock(l.settle);
        }
        EXPECT_EQ(h.read(view).render_count, renders + 1) << "five pictures, one redraw";
        px *= 2; // new keys for the next listener
    }
}

} // namespace
} // namespace vorna::ui
