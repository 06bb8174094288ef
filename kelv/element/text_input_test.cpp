#include "kelv/element/text_input.h"

#include <gtest/gtest.h>

#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

struct TextInputEditingTest : ::testing::Test {
    TestApp t;
    TextInputHandle input;
    bool masked = false;
    WindowId w{};

    void SetUp() override {
        w = t.open_window({300, 100}, [this](Window&, App&) {
            return div().size_full().p(10).child(text_input(input).id("field").w(200).h(24).mask(masked));
        });
        t.click_id(w, "field");
    }
    void type(std::string_view text) { t.type_text(w, text); }
    void keys(std::initializer_list<std::string_view> ks) {
        for (auto k : ks) t.key(w, k);
    }
    std::optional<std::string> clipboard() {
        auto item = t.platform().read_from_clipboard();
        return item ? item->text() : std::nullopt;
    }
};

TEST_F(TextInputEditingTest, CtrlMovesSelectsAndDeletesByWord) {
    type("open the file");
    keys({"ctrl-backspace"});
    EXPECT_EQ(input.text(), "open the ");
    keys({"ctrl-left", "ctrl-left"});
    EXPECT_EQ(input.selection(), (TextRange{0, 0}));
    keys({"ctrl-right", "ctrl-shift-right"});
    EXPECT_EQ(input.selection(), (TextRange{4, 8})) << "shift extends the selection by a word";
    keys({"ctrl-delete"});
    EXPECT_EQ(input.text(), "open ") << "with a selection, ctrl-delete removes just the selection";
    keys({"home", "ctrl-delete"});
    EXPECT_EQ(input.text(), " ");
}

TEST_F(TextInputEditingTest, CopyCutAndPasteGoThroughThePlatformClipboard) {
    type("alpha beta");
    keys({"ctrl-shift-left", "ctrl-c"});
    EXPECT_EQ(clipboard(), "beta");
    EXPECT_EQ(input.text(), "alpha beta");
    keys({"ctrl-x"});
    EXPECT_EQ(input.text(), "alpha ");
    keys({"home", "ctrl-v"});
    EXPECT_EQ(input.text(), "betaalpha ");

    t.platform().write_to_clipboard(ClipboardItem::text("one\r\ntwo\nthree"));
    keys({"ctrl-a", "shift-insert"});
    EXPECT_EQ(input.text(), "one two three") << "a single line takes line breaks as spaces";
    keys({"ctrl-a", "shift-delete"});
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(clipboard(), "one two three");

    t.platform().write_to_clipboard(ClipboardItem{{ExternalPaths{{"/tmp/x"}}}});
    keys({"ctrl-v"});
    EXPECT_EQ(input.text(), "") << "nothing to paste without a text entry";
}

TEST_F(TextInputEditingTest, AMaskedInputKeepsItsTextOffTheClipboard) {
    masked = true;
    t.window(w).refresh();
    t.run_until_parked();
    type("secret words");
    t.platform().write_to_clipboard(ClipboardItem::text("before"));
    keys({"ctrl-a", "ctrl-c", "ctrl-x", "shift-delete"});
    EXPECT_EQ(clipboard(), "before");
    EXPECT_EQ(input.text(), "secret words");
    keys({"end", "ctrl-left"});
    EXPECT_EQ(input.selection(), (TextRange{0, 0})) << "no word structure is revealed";
}

TEST_F(TextInputEditingTest, TheCaretPositionReachesThePlatformAndTheInputMethodHandler) {
    auto& pw = t.platform_window(w);
    auto field = *t.bounds_of(w, "field");
    auto at_start = pw.ime_position();
    ASSERT_TRUE(at_start.has_value()) << "focusing the input reports its caret";
    EXPECT_FLOAT_EQ(at_start->origin.x, field.origin.x);
    EXPECT_GT(at_start->size.height, 0);

    type("wide");
    auto after = pw.ime_position();
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(after->origin.x, at_start->origin.x + 10);
    EXPECT_FLOAT_EQ(after->origin.y, at_start->origin.y);

    auto* handler = pw.input_handler();
    ASSERT_NE(handler, nullptr);
    auto caret = handler->bounds_for_range({4, 4});
    ASSERT_TRUE(caret.has_value());
    EXPECT_EQ(caret->origin, after->origin);
    auto word = handler->bounds_for_range({0, 4});
    ASSERT_TRUE(word.has_value());
    EXPECT_NEAR(word->size.width, after->origin.x - at_start->origin.x + 1, 0.01);
    EXPECT_FALSE(handler->bounds_for_range({2, 9}).has_value());
}

// One user-perceived character per step, whatever number of code points it takes.
TEST_F(TextInputEditingTest, CaretsMoveAndDeleteByWholeCharacters) {
    struct Case {
        const char* name;
        std::string cluster;
    };
    const Case cases[] = {
        {"combining acute", "e\xcc\x81"},                                           // e + U+0301
        {"decomposed Hangul", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab"},              // U+1112 U+1161 U+11AB
        {"ZWJ family", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
        {"flag", "\xf0\x9f\x87\xb0\xf0\x9f\x87\xb7"},                               // regional indicators K R
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input.set_text("a" + c.cluster + "b");
        keys({"end", "left", "left"});
        EXPECT_EQ(input.selection(), (TextRange{1, 1})) << "one step over the cluster";
        keys({"shift-right"});
        EXPECT_EQ(input.selection(), (TextRange{1, 1 + c.cluster.size()}));
        keys({"end", "left", "backspace"});
        EXPECT_EQ(input.text(), "ab") << "backspace takes the whole cluster";
        input.set_text("a" + c.cluster + "b");
        keys({"home", "right", "delete"});
        EXPECT_EQ(input.text(), "ab");
    }
}

TEST_F(TextInputEditingTest, UndoAndRedoStepThroughEditsAndTypingIsOneStep) {
    type("report");
    keys({"ctrl-a"});
    type("x");
    EXPECT_EQ(input.text(), "x");
    keys({"ctrl-z"});
    EXPECT_EQ(input.text(), "report");
    EXPECT_EQ(input.selection(), (TextRange{0, 6})) << "the selection comes back with the text";
    keys({"ctrl-z"});
    EXPECT_EQ(input.text(), "") << "the typed run was one step";
    keys({"ctrl-z"});
    EXPECT_EQ(input.text(), "");
    keys({"ctrl-y"});
    EXPECT_EQ(input.text(), "report");
    keys({"ctrl-shift-z"});
    EXPECT_EQ(input.text(), "x");
    keys({"ctrl-z", "end"});
    type("s");
    keys({"ctrl-y"});
    EXPECT_EQ(input.text(), "reports") << "a new edit drops what could be redone";
}

TEST_F(TextInputEditingTest, EditingKeysAreActionsThatCanBeBoundToOtherKeys) {
    namespace act = text_input_actions;
    t.app().bind_keys({KeyBinding::make("ctrl-h", act::Backspace{}, "TextInput"),
                       KeyBinding::make("ctrl-b", act::WordLeft{}, "TextInput"),
                       KeyBinding::make("backspace", act::SelectAll{}, "TextInput")});
    type("old name");
    keys({"ctrl-h"});
    EXPECT_EQ(input.text(), "old nam");
    keys({"ctrl-b"});
    EXPECT_EQ(input.selection(), (TextRange{4, 4}));
    keys({"backspace"});
    EXPECT_EQ(input.selection(), (TextRange{0, 7})) << "the later binding wins";
    EXPECT_TRUE(t.app().build_action("text_input::Undo").has_value()) << "registered by name";
}

TEST_F(TextInputEditingTest, CallbacksGetTheWindowAndTheComposedTextIsShownThenCommitted) {
    std::vector<std::pair<std::string, WindowId>> changes;
    input.on_change([&](const std::string& text, Window& window, App&) { changes.emplace_back(text, window.id()); });
    EXPECT_TRUE(t.platform().is_cursor_visible());
    type("a");
    EXPECT_FALSE(t.platform().is_cursor_visible()) << "typing hides the pointer";
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::pair<std::string, WindowId>{"a", w}));

    auto* handler = t.platform_window(w).input_handler();
    ASSERT_NE(handler, nullptr);
    auto frame_without = t.platform_window(w).last_frame();
    handler->replace_and_mark_text_in_range(std::nullopt, "\xe3\x85\x8e", std::nullopt);  // ㅎ
    t.run_until_parked();
    handler->replace_and_mark_text_in_range(std::nullopt, "\xed\x95\x98", std::nullopt);  // 하
    t.run_until_parked();
    EXPECT_EQ(input.text(), "a\xed\x95\x98") << "the composition shows in the text";
    EXPECT_EQ(handler->marked_text_range(), (TextRange{1, 4}));
    auto* element = dynamic_cast<TextInput*>(t.window(w).element_by_id("field"));
    ASSERT_NE(element, nullptr);
    EXPECT_NE(t.platform_window(w).last_frame(), frame_without);
    EXPECT_EQ(changes.size(), 1u) << "a composition is no change yet";

    handler->replace_text_in_range(std::nullopt, "\xed\x95\x9c");  // 한
    t.run_until_parked();
    EXPECT_EQ(input.text(), "a\xed\x95\x9c");
    EXPECT_FALSE(handler->marked_text_range().has_value());
    EXPECT_EQ(changes.back().first, "a\xed\x95\x9c");
    keys({"ctrl-z"});
    EXPECT_EQ(input.text(), "a") << "the committed syllable is one undo step";
}

TEST_F(TextInputEditingTest, EnterDuringACompositionSubmitsNothingAndAfterItsCommitOnce) {
    std::vector<std::string> submitted;
    input.on_submit([&](const std::string& text, Window&, App&) { submitted.push_back(text); });
    auto* handler = t.platform_window(w).input_handler();
    ASSERT_NE(handler, nullptr);
    handler->replace_and_mark_text_in_range(std::nullopt, "\xe3\x85\x8e", std::nullopt);  // ㅎ
    t.run_until_parked();
    keys({"enter"});
    EXPECT_TRUE(submitted.empty()) << "Enter belongs to the composition";
    handler->replace_text_in_range(std::nullopt, "\xed\x95\x98");  // 하
    t.run_until_parked();
    keys({"enter"});
    EXPECT_EQ(submitted, std::vector<std::string>{"\xed\x95\x98"});
}

TEST_F(TextInputEditingTest, AComposedSyllableHidesThePointerAndDroppingAnEmptyCompositionDoesNot) {
    auto* handler = t.platform_window(w).input_handler();
    ASSERT_NE(handler, nullptr);
    handler->replace_text_in_range(std::nullopt, "");
    EXPECT_TRUE(t.platform().is_cursor_visible());
    handler->replace_and_mark_text_in_range(std::nullopt, "\xe3\x85\x8e", std::nullopt);  // ㅎ
    EXPECT_FALSE(t.platform().is_cursor_visible());
}

}  // namespace
}  // namespace kelv
