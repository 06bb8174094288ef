// The gallery: every widget, glyph and a row of icons of the kit in the light and the dark
// palette side by side, painted through the framework and compared with golden/gallery.png
// by pixel statistics (the mean colour of each 20 px tile), so that anti-aliasing and font
// rounding differences between library builds pass while a wrong colour, a missing widget
// or a moved block fails.
//
// To write the picture anew after a deliberate change: VORNA_UPDATE_GALLERY=1 uikit_tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "kelv/element/media.h"
#include "kelv/testing/png_reader.h"
#include "kelv/testing/test_app.h"
#include "test_support/temp_folder.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"
#include "uikit/dropdown.h"
#include "uikit/empty_state.h"
#include "uikit/fields.h"
#include "uikit/file_icon.h"
#include "uikit/frames.h"
#include "uikit/icons.h"
#include "uikit/theme.h"

namespace vorna::uikit {
namespace {

kelv::AnyElement gallery(const Palette& p, const kelv::TextInputHandle& input, const kelv::TextInputHandle& empty_input) {
    using namespace kelv;
    const std::string suffix = p.dark ? "-dark" : "-light";
    auto id = [&](const char* name) { return std::string(name) + suffix; };

    auto buttons = div().flex_row().items_center().gap(8).child(icon_button({.icon = "arrow-left", .id = id("back")}, p))
                       .child(icon_button({.icon = "star", .id = id("star"), .selected = true}, p))
                       .child(icon_button({.icon = "trash-2", .id = id("off"), .enabled = false}, p))
                       .child(primary_button({.leading = icon("plus", 12, p.on_primary), .id = id("new"), .label = "New"}, p))
                       .child(primary_button({.id = id("save-off"), .label = "Save", .enabled = false}, p))
                       .child(secondary_button({.id = id("cancel"), .label = "Cancel"}, p))
                       .child(secondary_button({.id = id("delete"), .label = "Delete", .danger = true}, p));

    std::vector<AnyElement> segments;
    for (const char* name : {"layout-grid", "list", "columns-3", "image"})
        segments.push_back(icon_button({.icon = name, .id = id(name), .width = 26, .height = 24, .selected = name[0] == 'l' && name[1] == 'i'}, p));
    auto controls = div().flex_row().items_center().gap(8)
                        .child(segmented_button_group(std::move(segments), p, 28))
                        .child(select_button({.leading_icon = "list", .id = id("sort"), .label = "Name"}, p))
                        .child(select_button({.id = id("sort-open"), .label = "Kind", .open = true}, p))
                        .child(select_button({.id = id("plain"), .label = "Plain", .filled = false, .enabled = false}, p))
;
    auto pills = div().flex_row().gap(6).child(status_pill("Running", p.green)).child(status_pill("Failed", p.danger))
                     .child(status_pill("Hidden", {1, 0, 0, 0})).child(status_pill("Queued", p.orange));

    auto fields = div().flex_col().gap(8).w(300)
                      .child(text_field(input, true, "Password", p, 30))
                      .child(text_field(empty_input, false, "Server Address", p, 30))
                      .child(divider(p))
                      .child(value_row({id("row"), 0}, "Where", "/home/user/Documents/Reports/2026", core::UiLanguage::English, p))
                      .child(value_row({id("row"), 1}, "Size", "1.2 MB", core::UiLanguage::English, p));

    std::vector<DropdownItem> items = {
        DropdownItem::Header{"Sort by"},
        DropdownItem::Item{.id = "name", .label = "Name", .icon = "list", .checked = true},
        DropdownItem::Item{.id = "date", .label = "Date modified", .detail = "Ctrl+2"},
        DropdownItem::Item{.id = "hidden", .label = "Show hidden files", .checked = true, .checkable = true},
        DropdownItem::Separator{},
        DropdownItem::Item{.id = "off", .label = "Unavailable", .enabled = false},
        DropdownItem::Item{.id = "trash", .label = "Move to Trash", .icon = "trash-2", .danger = true},
    };
    auto menu = dropdown_menu_element(items, 2, menu_select_handler({}), 200, p);

    std::vector<AnyElement> footer;
    footer.push_back(secondary_button({.id = id("card-cancel"), .label = "Cancel"}, p));
    footer.push_back(primary_button({.id = id("card-ok"), .label = "Delete"}, p));
    auto card = dialog_card({.title = "Delete 3 items?", .message = "They move to the Trash, where they can be restored later on",
                             .icon = "trash-2", .badge_color = p.danger, .width = 260},
                            {}, div().h(24).text_size(12).text_color(hsla(p.text_secondary)).child(text("Nothing is lost yet.")),
                            {}, std::move(footer), p);

    auto glyphs = div().flex_row().flex_wrap().gap(6).w(470);
    for (uint8_t k = 0; k <= uint8_t(FileKind::Other); ++k) glyphs = std::move(glyphs).child(kind_glyph(FileKind(k), p, std::nullopt, 32));
    glyphs = std::move(glyphs).child(folder_glyph(p, rgb_hex(0xD6457E), 32)).child(file_glyph(FileKind::Pdf, p, 16));

    auto icons = div().flex_row().flex_wrap().gap(6).w(470);
    for (const auto& e : embedded_icons())
        if (icons.children.size() < 24) icons = std::move(icons).child(icon(e.path.substr(12, e.path.size() - 16), 16, p.text));

    return div()
        .w(500)
        .h_full()
        .flex_col()
        .gap(12)
        .p(14)
        .bg(hsla(p.background))
        .text_color(hsla(p.text))
        .font_family("DejaVu Sans")
        .child(std::move(buttons))
        .child(std::move(controls))
        .child(std::move(pills))
        .child(div().flex_row().gap(12).child(std::move(fields)).child(div().h(150).flex_1().flex_col().child(
            empty_state("inbox", "No items", std::string("This folder is empty"), p))))
        .child(div().flex_row().items_start().gap(12).child(std::move(menu)).child(std::move(card)))
        .child(std::move(glyphs))
        .child(std::move(icons));
}

struct Tiles {
    int columns = 0, rows = 0;
    std::vector<std::array<double, 3>> mean;  // per 20 px tile, 0..255
};

Tiles tiles_of(const kelv::Picture& p) {
    constexpr int tile = 20;
    Tiles t{p.width / tile, p.height / tile, {}};
    for (int ty = 0; ty < t.rows; ++ty)
        for (int tx = 0; tx < t.columns; ++tx) {
            std::array<double, 3> sum{};
            for (int y = ty * tile; y < (ty + 1) * tile; ++y)
                for (int x = tx * tile; x < (tx + 1) * tile; ++x)
                    for (int c = 0; c < 3; ++c) sum[size_t(c)] += p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4 + size_t(c)];
            for (auto& s : sum) s /= tile * tile;
            t.mean.push_back(sum);
        }
    return t;
}

double luminance(const kelv::Picture& p, int x0, int x1) {
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = x0; x < x1; ++x) sum += p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4 + 1];
    return sum / (double(x1 - x0) * p.height);
}

TEST(Gallery, EveryWidgetInBothPalettesMatchesTheGoldenPictureByTileStatistics) {
    kelv::TestApp t;
    install_icon_assets(t.app());
    install_theme_from_palette(Palette::for_mode(false), t.app());
    const auto light = Palette::for_mode(false), dark = Palette::for_mode(true);
    // One input state per half: a state drawn in two places keeps only the last place.
    kelv::TextInputHandle inputs[4];
    inputs[0].set_text("hunter2 secret");
    inputs[2].set_text("hunter2 secret");
    auto w = t.open_window({1000, 720}, [&](kelv::Window&, kelv::App&) {
        return kelv::AnyElement(kelv::div().size_full().flex_row().child(gallery(light, inputs[0], inputs[1])).child(gallery(dark, inputs[2], inputs[3])));
    });
    vorna::testing::TempFolder tmp;
    ASSERT_TRUE(t.write_png(w, tmp / "gallery.png").has_value());
    const char* source = std::getenv("VORNA_SOURCE_DIR");
    auto golden = std::filesystem::path(source ? source : ".") / "uikit/golden/gallery.png";
    if (std::getenv("VORNA_UPDATE_GALLERY"))
        std::filesystem::copy_file(tmp / "gallery.png", golden, std::filesystem::copy_options::overwrite_existing);
    if (const char* dir = std::getenv("VORNA_GALLERY_DIR"))
        std::filesystem::copy_file(tmp / "gallery.png", std::filesystem::path(dir) / "gallery.png",
                                   std::filesystem::copy_options::overwrite_existing);

    auto got = kelv::read_png(tmp / "gallery.png");
    ASSERT_TRUE(got);
    // The dark half is darker than the light one, whatever the golden picture says.
    EXPECT_GT(luminance(*got, 0, 500), luminance(*got, 500, 1000) + 100);

    auto want = kelv::read_png(golden);
    ASSERT_TRUE(want) << golden << " is missing; VORNA_UPDATE_GALLERY=1 writes it";
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    auto a = tiles_of(*got), b = tiles_of(*want);
    size_t off = 0;
    double worst = 0;
    for (size_t i = 0; i < a.mean.size(); ++i) {
        double d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.mean[i][size_t(c)] - b.mean[i][size_t(c)]));
        worst = std::max(worst, d);
        if (d > 6) ++off;
    }
    EXPECT_LE(off, a.mean.size() / 200) << off << " of " << a.mean.size() << " tiles differ by more than 6; worst " << worst;
}

}  // namespace
}  // namespace vorna::uikit
