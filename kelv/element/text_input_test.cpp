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

}  // namespace
}  // namespace kelv
