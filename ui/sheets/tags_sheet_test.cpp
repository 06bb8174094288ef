// The Tags sheet's awkward cases, over a real tags.json with a tag source
// that refuses chosen files, driven by clicks and keys on the test platform.
#include "ui/sheets/tags_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "core/stores/tag_source_testing.h"
#include "core/stores/tag_store.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/tag_actions.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sidebar/tag_colors.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

// Every text drawn inside an element, in order.
void tag_sheet_texts_of(const kelv::Element& element, std::vector<std::string>& out) {
    if (const auto* text = dynamic_cast<const kelv::TextElement*>(&element)) out.push_back(text->text);
    for (const kelv::AnyElement& child : element.children)
        if (child) tag_sheet_texts_of(*child, out);
}

struct TagsSheet {
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    std::shared_ptr<core::FaultyTagSource> source;
    kelv::Entity<ExplorerView> view;
    kelv::WindowId w{};

    // Items named a.txt, b.txt, ... with their tags; the used list as given.
    TagsSheet(const std::vector<Strings>& items, const Strings& used, const std::set<std::string>& refused) {
        if (!used.empty()) {
            std::string text;
            for (const std::string& name : used) text += name + "\n";
            temp.write_file("data/explorer/tags-used.txt", text);
        }
        source = std::make_shared<core::FaultyTagSource>(core::TagStore::open(temp / "data/explorer/tags.json"));
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string path = temp.write_file("place/" + file(i), "x").string();
            if (!items[i].empty()) {
                EXPECT_TRUE(source->set_tags(path, items[i]));
            }
        }
        // The chosen file names, wherever they are.
        source->refuses = [refused](std::string_view path) {
            return refused.contains(std::string(path.substr(path.rfind('/') + 1)));
        };
        h.services.tags = source;
        view = h.open((temp / "place").string());
        w = h.last_window;
        for (std::size_t i = 0; i < items.size(); ++i)
            h.dispatch(view, {core::ScreenCommand::SelectRow{.index = i, .toggle = i > 0}});
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_tag_editor(v, cx); });
        EXPECT_TRUE(open());
    }
    static std::string file(std::size_t i) { return std::string(1, char('a' + i)) + ".txt"; }
    std::string path(std::size_t i) { return (temp / "place" / file(i)).string(); }
    Strings tags(std::size_t i) { return core::TagStore::open(temp / "data/explorer/tags.json").tags_of(path(i)).value_or(Strings{}); }
    bool open() { return h.read(view).sheet && h.read(view).sheet->is<sheet::Tags>(); }
    bool shown(const std::string& id) { return h.t.bounds_of(w, id).has_value(); }
    std::vector<std::string> texts(const std::string& id = "dialog-scrim") {
        std::vector<std::string> out;
        if (const kelv::Element* element = h.t.window(w).element_by_id(id)) tag_sheet_texts_of(*element, out);
        return out;
    }
    bool says(const std::string& text) { return std::ranges::count(texts(), text) > 0; }
    std::string label(const std::string& id) {
        const kelv::Element* element = h.t.window(w).element_by_id(id);
        return element && element->accessibility ? element->accessibility->label : "";
    }
    // The suggestion rows shown, by their labels' tag.
    Strings offered() {
        Strings names;
        for (std::size_t i = 0; shown("tag-suggest-add:" + std::to_string(i)); ++i) {
            std::string text = label("tag-suggest-add:" + std::to_string(i));
            names.push_back(text.substr(std::string("Add tag: ").size()));
        }
        return names;
    }
    void type(std::string_view text) {
        h.t.click_id(w, "tags-input");
        h.t.type_text(w, text);
        h.t.run_until_parked();
    }
};

TEST(TagsSheetCases, EachCaseShowsAndDoesWhatItShould) {
    struct Case {
        const char* name;
        std::vector<Strings> items;
        Strings used;
        std::set<std::string> refused;
        std::function<void(TagsSheet&)> run;
    };
    const Strings colours{"Gray", "Green", "Purple", "Blue", "Yellow", "Red", "Orange"};
    const Case cases[] = {
        {"one item without tags",
         {{}},
         {},
         {},
         [](TagsSheet& s) {
             EXPECT_TRUE(s.says("Current Tags"));
             EXPECT_TRUE(s.says("No tags"));
             EXPECT_TRUE(s.says("a.txt")) << "the message is the item's name";
             EXPECT_FALSE(s.says("1 selected"));
         }},
        {"two items sharing none",
         {{}, {}},
         {},
         {},
         [](TagsSheet& s) {
             EXPECT_TRUE(s.says("2 selected"));
             EXPECT_TRUE(s.says("Tags on All Items"));
             EXPECT_TRUE(s.says("No tags shared by all items"));
             EXPECT_FALSE(s.says("Tags on Some Items")) << "neither item has a tag";
         }},
        {"a tag on one of two",
         {{"Beach"}, {}},
         {},
         {},
         [](TagsSheet& s) {
             EXPECT_TRUE(s.says("Tags on Some Items"));
             EXPECT_EQ(s.label("tag-fill:0"), "Add to all items: Beach");
             EXPECT_EQ(s.label("tag-part-remove:0"), "Remove tag: Beach");
             s.h.t.click_id(s.w, "tag-fill:0");
             EXPECT_EQ(s.tags(1), Strings{"Beach"});
             EXPECT_EQ(s.label("tag-remove:0"), "Remove tag: Beach") << "now on all items";
             EXPECT_FALSE(s.shown("tag-fill:0"));
         }},
        {"ids follow positions after a remove",
         {{"one", "two:three", "four five"}},
         {},
         {},
         [](TagsSheet& s) {
             EXPECT_EQ(s.label("tag-remove:0"), "Remove tag: four five") << "rows in name order";
             EXPECT_EQ(s.label("tag-remove:2"), "Remove tag: two:three") << "a colon needs no escaping";
             s.h.t.click_id(s.w, "tag-remove:0");
             EXPECT_EQ(s.label("tag-remove:0"), "Remove tag: one");
             EXPECT_EQ(s.label("tag-remove:1"), "Remove tag: two:three");
             EXPECT_FALSE(s.shown("tag-remove:2"));
             EXPECT_EQ(s.tags(0), (Strings{"one", "two:three"}));
         }},
        {"accent, case and space variants of a tag on all items are not offered",
         {{"Café Au"}},
         {"cafe au", "CAFÉAU", "Ca fé au", "Cafés"},
         {},
         [](TagsSheet& s) {
             const Strings offered = s.offered();
             EXPECT_EQ(std::ranges::count(offered, "Cafés"), 1);
             for (const char* variant : {"cafe au", "CAFÉAU", "Ca fé au"})
                 EXPECT_EQ(std::ranges::count(offered, variant), 0) << variant;
         }},
        {"typing fam narrows the offer, ignoring case, accents and spaces",
         {{}},
         {"Family", "work", "FA M ous", "Fám"},
         {},
         [](TagsSheet& s) {
             s.type("fam");
             EXPECT_EQ(s.offered(), (Strings{"Family", "FA M ous", "Fám"}));
             s.h.update(s.view, [](ExplorerView& v, ExplorerView::Cx& cx) {
                 v.sheets->sheet_inputs[0]->set_text("Gr");
                 cx.notify();
             });
             EXPECT_EQ(std::ranges::count(s.offered(), "Gray"), 1) << "the stored colour name matches";
         }},
        {"colours come last, have no forget button, and the offer stops at 24",
         {{}},
         {"t1",  "t2",  "t3",  "t4",  "t5",  "t6",  "t7",  "t8",  "t9",  "t10",
          "t11", "t12", "t13", "t14", "t15", "t16", "t17", "t18", "t19", "t20"},
         {},
         [colours](TagsSheet& s) {
             const Strings offered = s.offered();
             ASSERT_EQ(offered.size(), 24u);
             EXPECT_EQ(offered[0], "t1") << "the newest used name first";
             EXPECT_EQ(offered[19], "t20") << "the oldest, then the colours";
             EXPECT_EQ(Strings(offered.begin() + 20, offered.end()), Strings(colours.begin(), colours.begin() + 4));
             EXPECT_TRUE(s.shown("tag-forget:19"));
             EXPECT_FALSE(s.shown("tag-forget:20")) << "colours cannot be forgotten";
             EXPECT_FALSE(s.shown("tag-suggest:24"));
         }},
        {"a typed name is stored trimmed with its lines joined",
         {{}},
         {},
         {},
         [](TagsSheet& s) {
             s.h.update(s.view, [](ExplorerView& v, ExplorerView::Cx& cx) {
                 v.sheets->sheet_inputs[0]->set_text("   \n  ");
                 cx.notify();
             });
             s.h.t.click_id(s.w, "tags-add");
             EXPECT_TRUE(s.tags(0).empty()) << "only spaces: Add Tag does nothing";
             s.h.update(s.view, [](ExplorerView& v, ExplorerView::Cx& cx) {
                 v.sheets->sheet_inputs[0]->set_text("  Summer \n\n  trip  \n");
                 cx.notify();
             });
             s.h.t.click_id(s.w, "tags-add");
             EXPECT_EQ(s.tags(0), Strings{"Summer trip"});
             EXPECT_EQ(input_text(s.h.read(s.view).sheets->sheet_inputs[0]), "") << "emptied after a successful add";
         }},
        {"seven refused items: the count of all, five lines",
         {{}, {}, {}, {}, {}, {}, {}, {}},
         {},
         {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"},
         [](TagsSheet& s) {
             s.type("Trip");
             s.h.t.key(s.w, "enter");
             const std::vector<std::string> note = s.texts("tags-failures");
             ASSERT_EQ(note.size(), 6u);
             EXPECT_EQ(note[0], "Tags could not be saved for 7 items.");
             EXPECT_TRUE(note[1].starts_with("a.txt: "));
             EXPECT_TRUE(note[5].starts_with("e.txt: "));
             EXPECT_EQ(s.tags(7), Strings{"Trip"}) << "the item that accepts it has it";
             EXPECT_EQ(input_text(s.h.read(s.view).sheets->sheet_inputs[0]), "Trip") << "a failed add keeps the text";
         }},
        {"Done with an add that fails for one item keeps the sheet with the note",
         {{}, {}},
         {},
         {"b.txt"},
         [](TagsSheet& s) {
             s.type("Work");
             s.h.t.click_id(s.w, "tags-done");
             EXPECT_TRUE(s.open());
             EXPECT_TRUE(s.says("Tags could not be saved for 1 item."));
             EXPECT_EQ(s.tags(0), Strings{"Work"});
             EXPECT_TRUE(s.tags(1).empty());
             // Emptied, Done closes without tagging.
             s.h.update(s.view, [](ExplorerView& v, ExplorerView::Cx& cx) {
                 v.sheets->sheet_inputs[0]->set_text(" \n ");
                 cx.notify();
             });
             s.h.t.click_id(s.w, "tags-done");
             EXPECT_FALSE(s.open());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagsSheet sheet(c.items, c.used, c.refused);
        c.run(sheet);
    }
}

// Many chips wrap onto lines and the area stops at 96 px, then scrolls; a
// tag only some items carry is a dashed chip holding its plus and x.
TEST(TagsSheetCases, TheChipAreaStopsGrowingAndScrollsAndPartialChipsAreDashed) {
    Strings many;
    for (int i = 0; i < 30; ++i) many.push_back("tag number " + std::to_string(i));
    TagsSheet sheet({many}, {}, {});
    const std::optional<kelv::Bounds> area = sheet.h.t.bounds_of(sheet.w, "tag-chips");
    ASSERT_TRUE(area);
    EXPECT_FLOAT_EQ(area->size.height, 96);
    const kelv::Bounds first = *sheet.h.t.bounds_of(sheet.w, "tag-remove:0");
    const kelv::Bounds last = *sheet.h.t.bounds_of(sheet.w, "tag-remove:29");
    EXPECT_GT(last.top(), area->bottom()) << "later chips lie below the visible area";
    EXPECT_GT(last.top(), first.top() + 24) << "the chips wrapped onto further lines";

    sheet.h.t.scroll(sheet.w, area->center(), kelv::ScrollDelta::pixels(0, -400));
    const kelv::Bounds scrolled = *sheet.h.t.bounds_of(sheet.w, "tag-remove:29");
    EXPECT_LT(scrolled.top(), last.top()) << "the area scrolls";
    EXPECT_LE(scrolled.bottom(), area->bottom() + 1);
    EXPECT_FLOAT_EQ(sheet.h.t.bounds_of(sheet.w, "tag-chips")->size.height, 96) << "the sheet did not grow";

    // Three items, no common tag, one tag on two of them.
    TagsSheet some({{"Trip"}, {"Trip"}, {}}, {}, {});
    EXPECT_TRUE(some.says("No tags shared by all items"));
    ASSERT_TRUE(some.shown("tag-fill:0") && some.shown("tag-part-remove:0"));
    const kelv::Element* chips = some.h.t.window(some.w).element_by_id("tag-chips-some");
    ASSERT_TRUE(chips && chips->children.size() == 1);
    const kelv::Element& chip = *chips->children[0];
    EXPECT_EQ(chip.style.border_style, kelv::BorderStyle::dashed);
    EXPECT_FALSE(chip.style.background) << "a partial chip has no fill";
    const kelv::Element* whole = some.h.t.window(some.w).element_by_id("tag-remove:0");
    EXPECT_EQ(whole, nullptr) << "nothing is on all three";
    if (const char* folder = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(some.h.t.write_png(some.w, std::filesystem::path(folder) / "tags-dashed-chip.png"));
        EXPECT_TRUE(sheet.h.t.write_png(sheet.w, std::filesystem::path(folder) / "tags-chip-area.png"));
    }
}

// Every chip leads with its tag's dot: the colour label's swatch, or the
// neutral dot for any other name, also on partial and offered chips.
TEST(TagsSheetCases, EachChipLeadsWithTheDotOfItsTag) {
    TagsSheet sheet({{"빨간색", "Beach", "파란색"}, {"빨간색", "Beach"}}, {"Family"}, {});
    const uikit::Palette& palette = sheet.h.read(sheet.view).palette;
    const auto swatch = [&](const std::string& name) {
        return uikit::hsla(tag_color(name, palette.dark != 0).value_or(palette.text_faint));
    };
    // The dot inside the element holding this button: its first child 10 px round.
    const auto dot_of = [&](const kelv::Element* holder) -> const kelv::Element* {
        if (holder == nullptr || holder->children.empty()) return nullptr;
        const kelv::Element* dot = holder->children[0].get();
        return dot->children.empty() ? dot : nullptr;
    };
    const auto chip_holding = [&](const std::string& chips, std::size_t i) -> const kelv::Element* {
        const kelv::Element* area = sheet.h.t.window(sheet.w).element_by_id(chips);
        return area && i < area->children.size() ? area->children[i].get() : nullptr;
    };
    struct Case {
        const char* chips;
        std::size_t index;
        std::string name;
        std::string shown;
    };
    // On all items in name order ("Beach" before the Korean names); the partial one alone.
    const Case cases[] = {
        {"tag-chips", 0, "Beach", "Beach"},
        {"tag-chips", 1, "빨간색", "Red"},
        {"tag-chips-some", 0, "파란색", "Blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kelv::Element* chip = chip_holding(c.chips, c.index);
        const kelv::Element* dot = dot_of(chip);
        ASSERT_TRUE(dot);
        EXPECT_EQ(dot->style.background, swatch(c.name));
        std::vector<std::string> texts;
        tag_sheet_texts_of(*chip, texts);
        EXPECT_EQ(texts, Strings{c.shown}) << "the name shown beside the dot";
    }
    const kelv::Bounds dot = dot_of(chip_holding("tag-chips", 1))->bounds;
    EXPECT_FLOAT_EQ(dot.size.width, 10);
    EXPECT_FLOAT_EQ(dot.size.height, 10);
    EXPECT_NE(swatch("빨간색"), swatch("Beach")) << "a colour label's dot is not the neutral one";

    // Offered names: the dot follows the plus inside the add area.
    for (std::size_t i = 0; sheet.shown("tag-suggest-add:" + std::to_string(i)); ++i) {
        const kelv::Element* add = sheet.h.t.window(sheet.w).element_by_id("tag-suggest-add:" + std::to_string(i));
        ASSERT_TRUE(add && add->children.size() == 3);
        const std::string name = sheet.label("tag-suggest-add:" + std::to_string(i)).substr(std::string("Add tag: ").size());
        const std::string stored = name == "Family" ? name : std::string(core::canonical_color_tag(name));
        EXPECT_EQ(add->children[1]->style.background, swatch(stored)) << name;
    }
}

} // namespace
} // namespace vorna::ui
