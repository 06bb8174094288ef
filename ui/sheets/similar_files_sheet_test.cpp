// The answer sheet of a content question about a file, opened with a made-up
// answer over real files and a real tags.json, and used by clicks.
#include "ui/sheets/similar_files_sheet.h"

#include <gtest/gtest.h>

#include "core/stores/tag_store.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/sheet_host.h"
#include "uikit/icons.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

const kelv::Svg* answer_icon_of(const kelv::Element& element) {
    if (const auto* svg = dynamic_cast<const kelv::Svg*>(&element)) return svg;
    for (const kelv::AnyElement& child : element.children) {
        if (!child) continue;
        if (const kelv::Svg* found = answer_icon_of(*child)) return found;
    }
    return nullptr;
}

class SimilarFilesSheet : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    std::string a = temp.write_file("place/a.txt", "a").string();
    std::string b = temp.write_file("place/b.txt", "b").string();
    std::string far = temp.write_file("elsewhere/deep/far.txt", "far").string();
    kelv::Entity<ExplorerView> view = h.open((temp / "place").string());
    kelv::WindowId w = h.last_window;

    void show(sheet::SimilarFiles answer) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, std::move(answer), cx); });
    }
    bool open() { return h.read(view).sheet && h.read(view).sheet->is<sheet::SimilarFiles>(); }
    bool shown(const std::string& id) { return h.t.bounds_of(w, id).has_value(); }
    std::string label(const std::string& id) {
        const kelv::Element* element = h.t.window(w).element_by_id(id);
        return element && element->accessibility ? element->accessibility->label : "";
    }
    // The footer's buttons, by id, in order.
    Strings footer_ids() {
        Strings ids;
        for (std::size_t i = 0; shown("semantic-tag-" + std::to_string(i)); ++i) ids.push_back("semantic-tag-" + std::to_string(i));
        if (shown("dialog-confirm")) ids.push_back("dialog-confirm");
        return ids;
    }
    std::string icon() {
        const kelv::Element* scrim = h.t.window(w).element_by_id("dialog-scrim");
        const kelv::Svg* svg = scrim ? answer_icon_of(*scrim) : nullptr;
        return svg ? svg->source : "";
    }
    Strings tags_of(const std::string& path) {
        return core::TagStore::open(temp / "data/explorer/tags.json").tags_of(path).value_or(Strings{});
    }
};

TEST_F(SimilarFilesSheet, ItsCardFollowsWhatTheAnswerHolds) {
    struct Case {
        const char* name;
        sheet::SimilarFiles answer;
        std::string icon;
        bool note;
        std::size_t rows;
        Strings footer;
        Strings labels; // of the tag buttons
    };
    const Case cases[] = {
        {"no items, no tags, a note",
         {.title = "Find Similar Files", .note = "No similar files were found."},
         "search", true, 0, {"dialog-confirm"}, {}},
        {"tags only",
         {.title = "Suggest Tags", .tags = {"beach", "sea"}, .targets = {a}},
         "tag", false, 0, {"semantic-tag-0", "semantic-tag-1", "dialog-confirm"}, {"Add tag beach", "Add tag sea"}},
        {"three tags, two labels: the third shows its own name",
         {.title = "Suggest Tags",
          .tags = {"Red", "trip", "sunset"},
          .tag_labels = {"Red label", "Trip"},
          .targets = {a},
          .message = "Click a tag to add it to this file."},
         "tag", false, 0, {"semantic-tag-0", "semantic-tag-1", "semantic-tag-2", "dialog-confirm"},
         {"Add tag Red label", "Add tag Trip", "Add tag sunset"}},
        {"items and a note",
         {.title = "Find Similar Files",
          .items = {{.path = b, .name = "b.txt", .detail = "Similarity 91% · place"},
                    {.path = far, .name = "far.txt", .detail = "Similarity 40% · deep"}},
          .note = "2 found"},
         "search", true, 2, {"dialog-confirm"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.answer);
        ASSERT_TRUE(open());
        EXPECT_EQ(icon(), uikit::icon_path(c.icon));
        EXPECT_EQ(shown("semantic-note"), c.note);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shown("semantic-file" + std::to_string(i)), i < c.rows) << i;
        EXPECT_EQ(footer_ids(), c.footer);
        for (std::size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(label("semantic-tag-" + std::to_string(i)), c.labels[i]);
        if (c.rows > 0) {
            EXPECT_EQ(label("semantic-file1"), "Show far.txt in Folder");
        }
        const kelv::Bounds ok = *h.t.bounds_of(w, "dialog-confirm");
        const kelv::Bounds last_tag = c.labels.empty() ? ok : *h.t.bounds_of(w, footer_ids()[c.labels.size() - 1]);
        EXPECT_LE(last_tag.left(), ok.left()) << "OK comes last";
        h.t.click_id(w, "dialog-confirm");
        EXPECT_FALSE(open());
    }
}

TEST_F(SimilarFilesSheet, ATagButtonGivesTheTagNotItsLabelToEveryTargetAndCloses) {
    show({.title = "Suggest Tags", .tags = {"Red", "sunset"}, .tag_labels = {"Red label"}, .targets = {a, b}});
    h.t.click_id(w, "semantic-tag-0");
    EXPECT_FALSE(open());
    EXPECT_EQ(tags_of(a), Strings{"Red"});
    EXPECT_EQ(tags_of(b), Strings{"Red"});
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-used.txt"), "Red") << "the tag counts as used";
}

TEST_F(SimilarFilesSheet, ARowClosesTheSheetEndsTheSearchAndShowsTheItemInItsFolder) {
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) {
        v.search_state.query = "report";
        v.search_state.running = true;
    });
    sheet::SimilarFiles answer{.title = "Find Similar Files"};
    for (int i = 0; i < 30; ++i) answer.items.push_back({.path = far, .name = "far " + std::to_string(i), .detail = "deep"});
    answer.items.push_back({.path = far, .name = "far.txt", .detail = "Similarity 40% · deep"});
    show(answer);

    // Rows beyond 420 px scroll inside the list.
    const kelv::Bounds list = *h.t.bounds_of(w, "semantic-files");
    EXPECT_FLOAT_EQ(list.size.height, 420);
    const kelv::Bounds last_before = *h.t.bounds_of(w, "semantic-file30");
    EXPECT_GT(last_before.top(), list.bottom());
    h.t.scroll(w, list.center(), kelv::ScrollDelta::pixels(0, -4000));
    const kelv::Bounds last = *h.t.bounds_of(w, "semantic-file30");
    EXPECT_LE(last.bottom(), list.bottom() + 1) << "scrolled into view";

    h.t.click_id(w, "semantic-file30");
    EXPECT_FALSE(open());
    EXPECT_EQ(h.read(view).search_state.query, "");
    EXPECT_FALSE(h.read(view).search_state.running);
    EXPECT_EQ(h.location(view), (temp / "elsewhere/deep").string());
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), Strings{far});
}

} // namespace
} // namespace vorna::ui
