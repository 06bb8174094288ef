// Tags given from the window over a real data folder.
#include <gtest/gtest.h>

#include "core/stores/tag_lists.h"
#include "core/stores/tag_store.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/tag_actions.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/tags_sheet.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

TEST(ApplyTags, AGivenTagIsUsedFirstVisibleAgainAndBlankTextDoesNothing) {
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    temp.write_file("data/explorer/tags-hidden.txt", "Trip\nold");
    temp.write_file("data/explorer/tags-used.txt", "Red\nWork");
    const std::string file = temp.write_file("place/a.txt", "a").string();
    auto view = h.open((temp / "place").string());
    EXPECT_EQ(h.read(view).recent_custom_tags, Strings{"Work"}) << "read when the window opens, colours left out";

    bool applied = false;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { applied = apply_tags(v, {file}, " \n trip\r\n", cx); });
    EXPECT_TRUE(applied);
    EXPECT_EQ(core::TagStore::open(temp / "data/explorer/tags.json").tags_of(file), Strings{"trip"});
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-hidden.txt"), "old");
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-used.txt"), "trip\nRed\nWork");
    EXPECT_EQ(h.read(view).recent_custom_tags, (Strings{"trip", "Work"}));

    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { applied = apply_tags(v, {file}, " \r\n ", cx); });
    EXPECT_FALSE(applied);
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-used.txt"), "trip\nRed\nWork");
}

// The Tags sheet driven through its controls, as a user would.
TEST(TagEditor, ShowsAllAndSomeTagsAndItsControlsAddRemoveAndForget) {
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    temp.write_file("data/explorer/tags-used.txt", "Family\nwork\nTrip");
    temp.write_file("data/explorer/tags-hidden.txt", "trip\nred");
    const std::string a = temp.write_file("place/a.txt", "a").string();
    const std::string b = temp.write_file("place/b.txt", "b").string();
    {
        core::TagStore store = core::TagStore::open(temp / "data/explorer/tags.json");
        ASSERT_TRUE(store.set_tags(a, Strings{"Work", "Blue"}));
        ASSERT_TRUE(store.set_tags(b, Strings{"Work"}));
    }
    auto view = h.open((temp / "place").string());
    const kelv::WindowId w = h.last_window;
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = 0}});
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = 1, .toggle = true}});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        run_context_command(v, core::ContextCommand::AddTags, {}, cx);
    });
    ASSERT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::Tags>());
    const TagEditor& editor = *h.read(view).tag_editor;
    EXPECT_EQ(editor.on_all, Strings{"Work"});
    EXPECT_EQ(editor.on_some, Strings{"Blue"});
    // Hidden names are not offered, colours always are; a name on every item is not shown.
    EXPECT_EQ(std::count(editor.offered.begin(), editor.offered.end(), "Trip"), 0);
    EXPECT_EQ(std::count(editor.offered.begin(), editor.offered.end(), "Red"), 1);
    EXPECT_TRUE(h.t.bounds_of(w, "tag-suggest:0"));
    // The rows shown leave out "work" (on every item); the last row is a colour.
    EXPECT_EQ(editor.offered.back(), "Orange");
    EXPECT_TRUE(h.t.bounds_of(w, "tag-suggest:" + std::to_string(editor.offered.size() - 2)));
    EXPECT_FALSE(h.t.bounds_of(w, "tag-forget:" + std::to_string(editor.offered.size() - 2)))
        << "colours have no forget button";

    // Blue given to the item that lacked it moves to the tags on all items.
    h.t.click_id(w, "tag-fill:0");
    EXPECT_EQ(editor.on_all, (Strings{"Blue", "Work"}));
    EXPECT_TRUE(editor.on_some.empty());
    EXPECT_FALSE(h.t.bounds_of(w, "tag-fill:0"));

    // Ids follow positions: after the first is removed, Work is row 0.
    h.t.click_id(w, "tag-remove:0");
    EXPECT_EQ(editor.on_all, Strings{"Work"});
    EXPECT_EQ(core::TagStore::open(temp / "data/explorer/tags.json").tags_of(b), Strings{"Work"});

    // The typed name goes to every item with Enter, and the field empties.
    h.t.click_id(w, "tags-input");
    h.t.type_text(w, "  Beach  ");
    h.t.key(w, "enter");
    EXPECT_EQ(editor.on_all, (Strings{"Beach", "Work"}));
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-used.txt"), "Beach\nBlue\nFamily\nwork\nTrip")
        << "every name given, also from a chip, is the newest used";
    EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), "");
    ASSERT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::Tags>()) << "the editor stays open after an add";

    // Forgetting Family hides it and takes it out of the used list.
    std::string forget_family;
    for (std::size_t i = 0; i < 24 && forget_family.empty(); ++i) {
        const kelv::Element* button = h.t.window(w).element_by_id("tag-forget:" + std::to_string(i));
        if (button != nullptr && button->accessibility && button->accessibility->label == "Forget tag: Family") {
            forget_family = "tag-forget:" + std::to_string(i);
        }
    }
    ASSERT_FALSE(forget_family.empty());
    h.t.click_id(w, forget_family);
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-hidden.txt"), "trip\nred\nFamily");
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-used.txt"), "Beach\nBlue\nwork\nTrip");
    EXPECT_EQ(std::count(editor.offered.begin(), editor.offered.end(), "Family"), 0);

    // Done with a typed name adds it, then closes; the listing shows the tags.
    h.t.click_id(w, "tags-input");
    h.t.type_text(w, "Sea");
    h.t.click_id(w, "tags-done");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(core::TagStore::open(temp / "data/explorer/tags.json").tags_of(a), (Strings{"Work", "Beach", "Sea"}));
}

} // namespace
} // namespace vorna::ui
