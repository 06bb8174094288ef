// Quick Look in a real window on the kelv test platform: the sheet opens at
// once, its content arrives from the background, and a read for an earlier
// opening never replaces a later one.
#include "ui/sheets/quick_look_sheet.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "testing/test_pictures.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/listing/thumbnail_workers.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

class QuickLookTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path work = temp.make_folder("work");
    ExplorerHarness h{temp / "data"};

    std::string label(std::string_view id) {
        for (const kelv::AccessibilityNode& node : h.t.window(h.last_window).accessibility_tree().nodes) {
            if (node.element_id == id) return node.label;
        }
        return "<no " + std::string(id) + ">";
    }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    // Opens Quick Look on the entry without letting the background run.
    void open_on(const kelv::Entity<ExplorerView>& view, const std::string& path, bool is_file = true) {
        view.update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) {
            sheet::QuickLook::show(v, core::Entry::make(path, is_file), cx);
        });
    }
    const sheet::QuickLook& open_record(const kelv::Entity<ExplorerView>& view) {
        return h.read(view).sheet->get<sheet::QuickLook>();
    }
};

// Long runs without a break get one every 64 characters; words, lines and
// the bytes of a character are left whole.
TEST(QuickLookDisplayText, LongRunsGetABreakOpportunityEverySixtyFourCharacters) {
    const std::string zwsp = "\u200B";
    const std::string a64(64, 'a');
    const std::string hangul64 = [] {
        std::string s;
        for (int i = 0; i < 64; ++i) s += "\uAC00";
        return s;
    }();
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"short words stay", "two words\nand a line", "two words\nand a line"},
        {"a run of 64 stays", a64, a64},
        {"longer runs break every 64", a64 + a64 + "b", a64 + zwsp + a64 + zwsp + "b"},
        {"a space starts a new run", a64 + " " + a64, a64 + " " + a64},
        {"characters stay whole", hangul64 + "\uAC01", hangul64 + zwsp + "\uAC01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sheet::quick_look_display_text(c.text), c.shown);
    }
}

TEST_F(QuickLookTest, TheSheetSaysThePreviewIsBeingPreparedUntilTheReadArrives) {
    const std::string notes = temp.write_file("work/notes.TXT", "first line").string();
    auto view = h.open(work.string());
    open_on(view, notes);
    EXPECT_EQ(open_record(view).content, nullptr) << "nothing read on the window thread";
    h.t.run_until_parked();
    EXPECT_EQ(label("quick-look-text"), "first line");
    EXPECT_FALSE(shown("quick-look-cut"));
}

TEST_F(QuickLookTest, AReadForAnEarlierOpeningIsDropped) {
    const std::string first = temp.write_file("work/first.txt", "one").string();
    const std::string second = temp.write_file("work/second.txt", "two").string();
    auto view = h.open(work.string());
    open_on(view, first);
    open_on(view, second);
    h.t.run_until_parked();
    EXPECT_EQ(open_record(view).path, second);
    EXPECT_EQ(label("quick-look-text"), "two");

    // Closed before its read arrived: the read opens nothing again.
    open_on(view, first);
    view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(view).sheet.has_value());
}

TEST_F(QuickLookTest, EachKindOfItemShowsItsBodyOrNotice) {
    // Lines of words, as logs and notes have them.
    const auto lines = [](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes)
            text += "a line of words in a log\n";
        text.resize(bytes);
        return text;
    };
    temp.write_file("work/big.log", lines(131073));
    temp.write_file("work/exact.md", lines(131072));
    // The 131,072nd byte is the first of a two-byte character.
    temp.write_file("work/cut.csv", lines(131071) + "\xc3\xa9");
    temp.write_file("work/data.bin", "bin");
    temp.write_file("work/.md", "dot first");
    for (int i = 0; i < 201; ++i)
        temp.write_file("work/many/n" + std::to_string(1000 + i), "");
    std::filesystem::create_symlink(work / "exact.md", work / "link.md");
    const struct {
        std::string name;
        bool is_file;
        std::string_view present;
        std::string_view absent;
        std::string notice;
    } cases[] = {
        {"big.log", true, "quick-look-cut", "quick-look-notice", ""},
        {"exact.md", true, "quick-look-text", "quick-look-cut", ""},
        {"many", false, "quick-look-cut", "quick-look-notice", ""},
        {"data.bin", true, "quick-look-notice", "quick-look-body", "This file has no content that can be previewed."},
        {".md", true, "quick-look-notice", "quick-look-body", "This file has no content that can be previewed."},
        {"link.md", true, "quick-look-notice", "quick-look-body", "Open the link to see where it leads."},
        {"gone.txt", true, "quick-look-notice", "quick-look-body", "The contents could not be read: "},
    };
    auto view = h.open(work.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_on(view, (work / c.name).string(), c.is_file);
        h.t.run_until_parked();
        EXPECT_TRUE(shown(c.present));
        EXPECT_FALSE(shown(c.absent));
        if (!c.notice.empty()) {
            EXPECT_TRUE(label("quick-look-notice").starts_with(c.notice)) << label("quick-look-notice");
        }
    }
    open_on(view, (work / "cut.csv").string());
    h.t.run_until_parked();
    const std::string text = label("quick-look-text");
    EXPECT_EQ(text.size(), 131071u + 3u);
    EXPECT_TRUE(text.ends_with("\xef\xbf\xbd")) << "a cut character shows as a replacement";
    EXPECT_EQ(text.substr(0, 131071), lines(131071));
}

TEST_F(QuickLookTest, APictureShowsItsThumbnailOnceReadyWithinTheBody) {
    const std::string photo =
        temp.write_file("work/photo.jpeg", core::testing::jpeg_file(1200, 400,
                                                                    [](std::uint32_t, std::uint32_t) {
                                                                        return core::testing::Rgba{200, 40, 40, 255};
                                                                    }))
            .string();
    auto view = h.open(work.string());
    open_on(view, photo);
    h.t.run_until_parked(); // the content is read; the sheet asks for the thumbnail
    ThumbnailWorkers::shared().wait_idle();
    h.t.run_until_parked();
    const std::optional<kelv::Bounds> picture = h.t.bounds_of(h.last_window, "quick-look-picture");
    ASSERT_TRUE(picture) << "the ready thumbnail redraws the sheet";
    EXPECT_LE(picture->size.width, 560);
    EXPECT_LE(picture->size.height, 316);
    EXPECT_FALSE(shown("quick-look-notice"));
}

} // namespace
} // namespace vorna::ui
