// Golden images: small scenes of kelv elements painted and compared with checked-in PNGs,
// so a painting regression shows. Fonts are named (DejaVu Sans, Noto Sans CJK KR) so the
// picture is the same wherever the project's packages are installed. A small tolerance
// absorbs rounding differences between library builds.
//
// To write the pictures anew after a deliberate change: KELV_UPDATE_GOLDEN=1 kelv_tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kelv/element/media.h"
#include "kelv/element/text_input.h"
#include "kelv/testing/png_reader.h"
#include "kelv/testing/test_app.h"
#include "test_support/temp_folder.h"

namespace kelv {
namespace {

std::filesystem::path golden_folder() {
    const char* source = std::getenv("VORNA_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "kelv/testing/golden";
}

// Paints `scene` in a window of `size` and compares it with golden/<name>.png: at most 0.5 %
// of the pixels may differ, by at most 24 in any channel.
void expect_matches_golden(const char* name, Size size, std::function<AnyElement(Window&, App&)> scene,
                           std::function<void(TestApp&, WindowId)> before = {}) {
    TestApp t;
    t.app().set_asset_loader([](std::string_view) {
        return std::optional<std::string>(
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M1 3h5l2 2h7v9H1z"/></svg>)");
    });
    auto w = t.open_window(size, std::move(scene));
    if (before) before(t, w);
    vorna::testing::TempFolder tmp;
    ASSERT_TRUE(t.write_png(w, tmp / "frame.png").has_value());
    auto golden = golden_folder() / (std::string(name) + ".png");
    if (std::getenv("KELV_UPDATE_GOLDEN")) std::filesystem::copy_file(tmp / "frame.png", golden, std::filesystem::copy_options::overwrite_existing);
    auto want = read_png(golden);
    ASSERT_TRUE(want.has_value()) << golden << " is missing; KELV_UPDATE_GOLDEN=1 writes it";
    auto got = read_png(tmp / "frame.png");
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    size_t differing = 0;
    for (size_t k = 0; k < got->rgba.size(); k += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(got->rgba[k + c]) - int(want->rgba[k + c])));
        if (worst > 24) ++differing;
    }
    size_t pixels = got->rgba.size() / 4;
    EXPECT_LE(differing * 200, pixels) << name << ": " << differing << " of " << pixels << " pixels differ";
}

TEST(GoldenImageTest, HangulAndLatinText) {
    expect_matches_golden("text_hangul_latin", {200, 40}, [](Window&, App&) {
        return div().size_full().p(8).bg(rgb(0xffffff)).text_color(rgb(0x202124)).text_size(15).child(
            text("Files 파일 정리 report.txt").font_family("Noto Sans CJK KR"));
    });
}

TEST(GoldenImageTest, MenuWithAShadow) {
    expect_matches_golden("menu_shadow", {160, 110}, [](Window&, App&) {
        return div().size_full().p(16).bg(rgb(0xf4f5f7)).text_size(13).font_family("DejaVu Sans").child(
            div().w(120).flex_col().p(4).bg(rgb(0xffffff)).rounded(6).border(1).border_color(rgb(0xd0d4da))
                .shadow({BoxShadow{hsla(0, 0, 0, 0.35f), {0, 3}, 10, 0}})
                .child(div().px(8).py(3).rounded(4).bg(rgb(0xdde6f5)).child(text("Open")))
                .child(div().px(8).py(3).child(text("Rename")))
                .child(div().px(8).py(3).text_color(rgb(0xb91c1c)).child(text("Delete"))));
    });
}

TEST(GoldenImageTest, FocusedInputWithASelection) {
    TextInputHandle input;
    input.set_text("report.txt");
    expect_matches_golden(
        "input_focused", {200, 40},
        [input](Window&, App&) {
            return div().size_full().p(6).bg(rgb(0xffffff)).font_family("DejaVu Sans").text_size(13).child(
                text_input(input).id("name").w_full().h(26).px(6).border(1).rounded(4).border_color(rgb(0x3b82f6)));
        },
        [input](TestApp& t, WindowId w) {
            t.click_id(w, "name");
            t.key(w, "home");
            t.key(w, "shift-right");
            t.key(w, "shift-right");
        });
}

TEST(GoldenImageTest, SelectedListRow) {
    expect_matches_golden("row_selected", {240, 66}, [](Window&, App&) {
        auto row = [](int i, bool selected) {
            return div().flex_row().items_center().h(22).px(6).gap(6)
                .bg(selected ? rgb(0x3b82f6) : rgb(0xffffff))
                .text_color(selected ? rgb(0xffffff) : rgb(0x202124))
                .child(svg("icons/folder.svg").size(16))
                .child(text("Document " + std::to_string(i) + ".txt").flex_1().truncate())
                .child(text("12 KB").w(50).text_align(TextAlign::right));
        };
        return div().size_full().flex_col().font_family("DejaVu Sans").text_size(13)
            .child(row(1, false)).child(row(2, true)).child(row(3, false));
    });
}

}  // namespace
}  // namespace kelv
