#include <gtest/gtest.h>

#include "kelv/testing/test_app.h"
#include "uikit/fields.h"

namespace vorna::uikit {
namespace {

const Palette field_palette = Palette::for_mode(false);

TEST(TextField, FocusShowsTheRingAndALongTextNeverWidensTheFrame) {
    kelv::TestApp t;
    kelv::TextInputHandle input;
    auto w = t.open_window({400, 100}, [&](kelv::Window& win, kelv::App&) {
        bool focused = input.focus_handle().is_focused(win);
        return kelv::AnyElement(kelv::div().p(10).flex_col().child(kelv::div().id("dialog").w(200).flex_col().child(
            text_field(input, focused, "Password", field_palette, 30))));
    });
    auto frame = [&]() -> kelv::Element& { return *t.window(w).element_by_id("dialog")->children[0]; };
    auto find_input = [&]() -> kelv::Element& { return *frame().children.back()->children[0]; };
    const auto before = frame().bounds;
    EXPECT_EQ(before.size, (kelv::Size{200, 30}));
    ASSERT_EQ(frame().children.size(), 2u) << "the ring waits, uncoloured";
    EXPECT_TRUE(frame().children.front()->style.border_color.is_transparent());

    t.window(w).focus(input.focus_handle());
    t.window(w).refresh();
    t.run_until_parked();
    ASSERT_TRUE(input.focus_handle().is_focused(t.window(w)));
    t.type_text(w, std::string(300, 'x'));
    EXPECT_EQ(input.text().size(), 300u);
    EXPECT_EQ(frame().bounds, before) << "a long text scrolls inside";
    ASSERT_EQ(frame().children.size(), 2u);
    EXPECT_EQ(frame().children.front()->style.border_color, hsla(field_palette.accent_soft)) << "the focus ring";
    EXPECT_EQ(frame().style.border_color, hsla(field_palette.accent_border));
    auto& inner = find_input();
    EXPECT_FALSE(inner.style.background);
    EXPECT_FLOAT_EQ(inner.style.border_widths.top, 0);
    EXPECT_NEAR(inner.bounds.center().y, before.center().y, 0.5f);
    EXPECT_LE(inner.bounds.right(), before.right() - 10);
}

TEST(StatusPill, NeverWrapsAndTintsItsBackground) {
    kelv::TestApp t;
    auto w = t.open_window({300, 100}, [&](kelv::Window&, kelv::App&) {
        return kelv::AnyElement(kelv::div()
                                    .flex_col()
                                    .items_start()
                                    .child(kelv::div().id("narrow").w(40).flex_row().child(status_pill("Indexing 1,204 files", field_palette.green)))
                                    .child(kelv::div().id("clear").child(status_pill("gone", {1, 0, 0, 0}))));
    });
    auto& pill = *t.window(w).element_by_id("narrow")->children[0];
    EXPECT_FLOAT_EQ(pill.bounds.size.height, 20);
    EXPECT_GT(pill.bounds.size.width, 40) << "a long text makes the pill wider";
    EXPECT_LT(pill.children[0]->bounds.size.height, 20) << "one line";
    EXPECT_FLOAT_EQ(pill.style.background->a, 0.13f);
    EXPECT_EQ(pill.resolved_text.color, hsla(field_palette.green));
    auto& clear = *t.window(w).element_by_id("clear")->children[0];
    EXPECT_TRUE(clear.style.background->is_transparent());
    EXPECT_TRUE(clear.resolved_text.color->is_transparent());
    // Nothing of the transparent pill reaches the frame.
    const auto& f = t.platform_window(w).last_frame();
    for (float x = clear.bounds.left(); x < clear.bounds.right(); ++x) {
        const uint8_t* p = &f[size_t(int(clear.bounds.center().y) * t.platform_window(w).frame_width() + int(x)) * 4];
        EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);
    }
}

TEST(ValueRow, CellsStartAtTheTopAndIdsFollowTheIndex) {
    kelv::TestApp t;
    std::string long_value;
    for (int i = 0; i < 30; ++i) long_value += "/folder";
    auto w = t.open_window({300, 300}, [&](kelv::Window&, kelv::App&) {
        return kelv::AnyElement(kelv::div().child(kelv::div()
                                                      .w(260)
                                                      .flex_col()
                                                      .child(value_row({"info-row", 0}, "Where", long_value, core::UiLanguage::English, field_palette))
                                                      .child(value_row({"info-row", 1}, "Size", "", core::UiLanguage::English, field_palette))));
    });
    auto& first = *t.window(w).element_by_id("info-row:0");
    auto& second = *t.window(w).element_by_id("info-row:1");
    EXPECT_EQ(first.children[0]->element_id->text(), "name");
    EXPECT_EQ(second.children[1]->element_id->text(), "value");
    EXPECT_FLOAT_EQ(first.children[0]->bounds.size.width, 92);
    EXPECT_FLOAT_EQ(first.children[1]->bounds.left() - first.children[0]->bounds.right(), 10);
    EXPECT_FLOAT_EQ(first.children[1]->bounds.right(), 260) << "the value wraps within the rest";
    EXPECT_GT(first.bounds.size.height, 40) << "the row grows downwards";
    EXPECT_EQ(first.children[0]->bounds.top(), first.children[1]->bounds.top());
    EXPECT_FLOAT_EQ(second.bounds.size.height, second.children[0]->bounds.size.height) << "an empty value keeps the label's height";
    EXPECT_GT(second.bounds.size.height, 10);
    EXPECT_EQ(*first.children[0]->style.text.color, hsla(field_palette.text_secondary));
}

TEST(ValueRow, ReadsOutLabelAndValueJoinedAsTheLanguageWritesThem) {
    const struct {
        core::UiLanguage language;
        const char* label;
        const char* value;
        const char* spoken;
    } cases[] = {
        {core::UiLanguage::English, "Kind", "Folder", "Kind: Folder"},
        {core::UiLanguage::French, "Type", "Dossier", "Type : Dossier"},
        {core::UiLanguage::German, "Art", "Ordner", "Art: Ordner"},
        {core::UiLanguage::Korean, "종류", "폴더", "종류: 폴더"},
    };
    for (const auto& c : cases) {
        kelv::TestApp t;
        auto w = t.open_window({300, 100}, [&](kelv::Window&, kelv::App&) {
            return kelv::AnyElement(kelv::div().w(260).child(value_row({"row", 0}, c.label, c.value, c.language, field_palette)));
        });
        const auto* node = t.platform_window(w).accessibility_node("row:0");
        ASSERT_TRUE(node) << c.spoken;
        EXPECT_EQ(node->label, c.spoken);
    }
}

}  // namespace
}  // namespace vorna::uikit
