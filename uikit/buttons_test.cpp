#include <gtest/gtest.h>

#include "kelv/element/media.h"
#include "kelv/testing/test_app.h"
#include "uikit/buttons.h"
#include "uikit/icons.h"

namespace vorna::uikit {
namespace {

const Palette button_palette = Palette::for_mode(false);

struct ButtonsTest : ::testing::Test {
    std::unique_ptr<kelv::TestApp> app = std::make_unique<kelv::TestApp>();
    kelv::WindowId w{};
    int clicks = 0;
    std::weak_ptr<const ClickHandler::element_type> last_handler;

    ClickHandler counting_handler() {
        auto h = click_handler([this](const kelv::ClickEvent&, kelv::Window&, kelv::App&) { ++clicks; });
        last_handler = h;
        return h;
    }
    void open(std::function<kelv::AnyElement()> build, kelv::Size size = {300, 100}) {
        install_icon_assets(app->app());
        w = app->open_window(size, [build](kelv::Window&, kelv::App&) {
            return kelv::AnyElement(kelv::div().size_full().flex_row().items_start().p(10).child(build()));
        });
    }
    kelv::Element& el(const char* id) {
        auto* e = app->window(w).element_by_id(id);
        EXPECT_NE(e, nullptr) << id;
        return *e;
    }
    void hover(const char* id) { app->mouse_move(w, app->bounds_of(w, id)->center()); }
};

// Every button, enabled and disabled, through real input: a disabled one ignores clicks,
// shows no pointing hand and no hover look, and lets its handler go.
TEST_F(ButtonsTest, DisabledButtonsIgnoreClicksAndLoseCursorAndHover) {
    const struct {
        const char* kind;
        bool enabled;
        float opacity;
    } cases[] = {{"icon", true, 1}, {"icon", false, 0.32f}, {"primary", true, 1}, {"primary", false, 0.4f},
                 {"secondary", true, 1}, {"secondary", false, 0.32f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.enabled ? " enabled" : " disabled"));
        app = std::make_unique<kelv::TestApp>();  // a new app per case
        clicks = 0;
        std::string kind = c.kind;
        bool enabled = c.enabled;
        open([this, kind, enabled]() -> kelv::AnyElement {
            if (kind == "icon")
                return icon_button({.on_click = counting_handler(), .icon = "x", .id = "b", .enabled = enabled}, button_palette);
            if (kind == "primary")
                return primary_button({.on_click = counting_handler(), .id = "b", .label = "Save", .enabled = enabled}, button_palette);
            return secondary_button({.on_click = counting_handler(), .id = "b", .label = "Cancel", .enabled = enabled}, button_palette);
        });
        auto before = el("b").style.background;
        hover("b");
        EXPECT_EQ(app->platform().cursor_style(),
                  enabled ? kelv::CursorStyle::pointing_hand : kelv::CursorStyle::arrow);
        EXPECT_EQ(el("b").style.background != before, enabled) << "hover look";
        app->click_id(w, "b");
        EXPECT_EQ(clicks, enabled ? 1 : 0);
        EXPECT_FLOAT_EQ(el("b").style.opacity, c.opacity);
        EXPECT_EQ(last_handler.expired(), !enabled) << "a disabled button keeps no handler";
        EXPECT_EQ(app->platform_window(w).accessibility_node("b")->role, "button");
    }
}

TEST_F(ButtonsTest, SelectedIconButtonIsTintedWithoutHoverOrPressedLooks) {
    bool enabled = true;
    open([&] {
        return icon_button({.icon = "star", .id = "b", .color = rgb_hex(0xFF0000), .selected = true, .enabled = enabled}, button_palette);
    });
    auto svg_color = [&] { return *el("b").children[0]->style.text.color; };
    EXPECT_EQ(el("b").style.background, hsla(button_palette.accent_soft));
    EXPECT_EQ(svg_color(), hsla(button_palette.accent)) << "the accent wins over the custom colour";
    hover("b");
    app->mouse_down(w, app->bounds_of(w, "b")->center());
    EXPECT_EQ(el("b").style.background, hsla(button_palette.accent_soft)) << "no hover or pressed look";
    app->mouse_up(w, app->bounds_of(w, "b")->center());
    enabled = false;
    app->window(w).refresh();
    app->run_until_parked();
    EXPECT_EQ(el("b").style.background, hsla(button_palette.accent_soft));
    EXPECT_FLOAT_EQ(el("b").style.opacity, 0.32f);
    EXPECT_EQ(app->platform_window(w).accessibility_node("b")->states, (std::vector<std::string>{"pressed", "disabled"}))
        << "a toggle that is on reads as pressed";
}

TEST_F(ButtonsTest, IconButtonColorsAndAccessibleNames) {
    open([&] {
        return kelv::AnyElement(kelv::div()
                                    .flex_row()
                                    .child(icon_button({.icon = "x", .id = "plain", .width = 24, .height = 20}, button_palette))
                                    .child(icon_button({.icon = "x", .id = "named", .label = "Close", .color = rgb_hex(0x00FF00)}, button_palette)));
    });
    EXPECT_EQ(app->bounds_of(w, "plain")->size, (kelv::Size{24, 20}));
    EXPECT_EQ(*el("plain").children[0]->style.text.color, hsla(button_palette.text_secondary));
    EXPECT_EQ(*el("named").children[0]->style.text.color, hsla(rgb_hex(0x00FF00)));
    EXPECT_FALSE(el("plain").style.background);
    auto* plain = app->platform_window(w).accessibility_node("plain");
    ASSERT_NE(plain, nullptr) << "a button without a label is still a button";
    EXPECT_EQ(plain->role, "button");
    EXPECT_EQ(plain->label, "");
    EXPECT_TRUE(plain->states.empty()) << "neither pressed nor disabled";
    EXPECT_EQ(app->platform_window(w).accessibility_node("named")->label, "Close");
}

TEST_F(ButtonsTest, PrimaryButtonLooksChildrenAndPressedShade) {
    open([&] {
        return kelv::AnyElement(
            kelv::div()
                .flex_col()
                .gap(4)
                .child(primary_button({.id = "bare", .label = "OK"}, button_palette))
                .child(primary_button({.leading = icon("plus", 12, button_palette.on_primary),
                                       .trailing = icon("chevron-down", 12, button_palette.on_primary),
                                       .id = "both",
                                       .label = "New"},
                                      button_palette))
                .child(primary_button({.id = "off", .label = "OK", .enabled = false}, button_palette)));
    });
    EXPECT_EQ(el("bare").children.size(), 1u);
    auto& both = el("both");
    ASSERT_EQ(both.children.size(), 3u);
    EXPECT_FLOAT_EQ(both.children[1]->bounds.left() - both.children[0]->bounds.right(), 6);
    EXPECT_FLOAT_EQ(both.children[2]->bounds.left() - both.children[1]->bounds.right(), 6);
    EXPECT_EQ(el("bare").style.box_shadows.size(), 1u);
    EXPECT_TRUE(el("off").style.box_shadows.empty()) << "a disabled primary button has no shadow";
    EXPECT_EQ(*el("bare").style.text.font_weight, kelv::FontWeight::medium);

    hover("bare");
    EXPECT_EQ(el("bare").style.background, hsla(button_palette.primary_hover));
    app->mouse_down(w, app->bounds_of(w, "bare")->center());
    auto pressed = el("bare").style.background->to_rgba();
    EXPECT_NEAR(pressed.g, button_palette.primary.g * 0.88f, 1e-4);
    EXPECT_NEAR(pressed.b, button_palette.primary.b * 0.88f, 1e-4);
}

TEST_F(ButtonsTest, WidthsFullOrFromContentAndLabelsStayOnOneLine) {
    open(
        [&] {
            return kelv::AnyElement(
                kelv::div()
                    .w(120)
                    .flex_col()
                    .items_start()
                    .child(primary_button({.id = "full", .label = "Go", .full_width = true}, button_palette))
                    .child(kelv::div().w(60).flex_row().child(
                        secondary_button({.id = "long", .label = "A label far wider than its row", .danger = true}, button_palette))));
        },
        {400, 100});
    EXPECT_FLOAT_EQ(app->bounds_of(w, "full")->size.width, 120);
    auto long_button = *app->bounds_of(w, "long");
    EXPECT_GT(long_button.size.width, 60) << "never shrinks below its content in a row";
    EXPECT_FLOAT_EQ(long_button.size.height, 30);
    EXPECT_LT(el("long").children[0]->bounds.size.height, 20) << "one line";
    EXPECT_EQ(*el("long").style.text.color, hsla(button_palette.danger));
    EXPECT_EQ(el("long").style.box_shadows.size(), 1u);
}

TEST_F(ButtonsTest, DisabledSecondaryButtonKeepsItsShadow) {
    open([&] { return secondary_button({.id = "b", .label = "Later", .enabled = false}, button_palette); });
    EXPECT_EQ(el("b").style.box_shadows.size(), 1u);
    EXPECT_FLOAT_EQ(el("b").style.opacity, 0.32f);
}

}  // namespace
}  // namespace vorna::uikit
