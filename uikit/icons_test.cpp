#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>

#include "kelv/element/media.h"
#include "kelv/paint/svg_mask.h"
#include "kelv/testing/test_app.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "uikit/icon_gen_location.h"
#include "uikit/icons.h"

namespace vorna::uikit {
namespace {

std::vector<std::string> names_of(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.substr(12, p.size() - 16));
    return out;
}

TEST(IconAssets, ServesTheSetInTableOrderAndFallsThroughForOtherPaths) {
    std::vector<std::string> asked;
    IconAssets assets(
        [&](std::string_view path) -> std::optional<std::string> {
            asked.emplace_back(path);
            if (path == "kit/close.svg") return std::string("<svg/>");
            return std::nullopt;
        },
        [](std::string_view prefix) {
            std::vector<std::string> kit;
            for (std::string p : {"kit/close.svg", "vorna/icons/zz-kit.svg"})
                if (p.starts_with(prefix)) kit.push_back(p);
            return kit;
        });
    ASSERT_EQ(embedded_icons().size(), 83u);
    auto check = assets.load("vorna/icons/check.svg");
    ASSERT_TRUE(check);
    EXPECT_EQ(*check, *IconAssets::find("vorna/icons/check.svg"));
    EXPECT_NE(check->find("<svg"), std::string::npos);
    // The bytes of the set are the program image's own.
    EXPECT_EQ(IconAssets::find("vorna/icons/check.svg")->data(), IconAssets::find("vorna/icons/check.svg")->data());
    EXPECT_TRUE(asked.empty());

    EXPECT_FALSE(assets.load("vorna/icons/Check.svg"));
    EXPECT_FALSE(assets.load("vorna/icons/check.svg "));
    EXPECT_EQ(assets.load("kit/close.svg"), "<svg/>");
    EXPECT_EQ(asked, (std::vector<std::string>{"vorna/icons/Check.svg", "vorna/icons/check.svg ", "kit/close.svg"}));
    asked.clear();
    EXPECT_FALSE(assets.load(""));
    EXPECT_TRUE(asked.empty()) << "an empty path is not handed on";

    auto all = assets.list("vorna/icons/");
    ASSERT_EQ(all.size(), 84u);
    EXPECT_EQ(all[0], "vorna/icons/airplay.svg");
    EXPECT_EQ(all[52], "vorna/icons/monitor.svg");
    EXPECT_EQ(all[53], "vorna/icons/map-pin.svg") << "the table's own order, not sorted";
    EXPECT_EQ(all[81], "vorna/icons/zap.svg");
    EXPECT_EQ(all[82], "vorna/icons/minus.svg");
    EXPECT_EQ(all[83], "vorna/icons/zz-kit.svg") << "the kit's paths come after the set";
    EXPECT_EQ(names_of(assets.list("vorna/icons/arrow-")),
              (std::vector<std::string>{"arrow-down", "arrow-down-to-line", "arrow-left", "arrow-right", "arrow-up",
                                        "arrow-up-down"}));
    auto everything = assets.list("");
    ASSERT_EQ(everything.size(), 85u);
    EXPECT_EQ(everything[83], "kit/close.svg");
    EXPECT_TRUE(IconAssets().list("nothing/").empty());
}

// The three drawing styles, by the root element's attributes.
TEST(IconAssets, EveryDocumentIsMonochromeInOneOfTheThreeStyles) {
    const std::set<std::string> filled = {"app-window", "calculator", "clock-counter-clockwise", "equals", "file",
                                          "folder",     "globe",      "magnifying-glass",        "x"};
    const std::set<std::string> heavy = {"bookmark-plus", "file-text", "hard-drive", "heart",
                                         "link",          "settings",  "star",       "zap"};
    for (const auto& e : embedded_icons()) {
        std::string name(e.path.substr(12, e.path.size() - 16));
        std::string root(e.bytes.substr(0, e.bytes.find('>')));
        if (filled.contains(name)) {
            EXPECT_NE(root.find(R"(viewBox="0 0 256 256" fill="currentColor")"), std::string::npos) << name;
        } else {
            EXPECT_NE(root.find(R"(viewBox="0 0 24 24" fill="none" stroke="currentColor")"), std::string::npos) << name;
            EXPECT_NE(root.find(heavy.contains(name) ? R"(stroke-width="2")" : R"(stroke-width="1.75")"),
                      std::string::npos)
                << name;
            EXPECT_EQ(root.find(R"(width="24" height="24")") != std::string::npos, heavy.contains(name)) << name;
            EXPECT_NE(root.find(R"(stroke-linecap="round" stroke-linejoin="round")"), std::string::npos) << name;
        }
    }
}

// Each icon drawn at 16 px in a cell of its own must colour some pixels of that cell.
TEST(IconElement, EveryIconRendersNonEmptyAtSixteenPixels) {
    kelv::TestApp t;
    install_icon_assets(t.app());
    const auto icons = embedded_icons();
    const int per_row = 10, cell = 20;
    auto w = t.open_window({float(per_row * cell), float((icons.size() + per_row - 1) / per_row * cell)},
                           [&](kelv::Window&, kelv::App&) {
                               auto grid = kelv::div().size_full().flex_row().flex_wrap();
                               for (const auto& e : icons) {
                                   std::string name(e.path.substr(12, e.path.size() - 16));
                                   grid = std::move(grid).child(kelv::div().size(float(cell)).p(2).child(
                                       icon(name, 16, rgb_hex(0x000000))));
                               }
                               return kelv::AnyElement(std::move(grid));
                           });
    auto& pw = t.platform_window(w);
    const auto& frame = pw.last_frame();
    for (size_t i = 0; i < icons.size(); ++i) {
        int x0 = int(i % per_row) * cell, y0 = int(i / per_row) * cell, dark = 0;
        for (int y = y0; y < y0 + cell; ++y)
            for (int x = x0; x < x0 + cell; ++x)
                if (frame[size_t(y * pw.frame_width() + x) * 4 + 1] < 160) ++dark;
        EXPECT_GE(dark, 6) << icons[i].path;
    }
    if (const char* dir = std::getenv("VORNA_GALLERY_DIR")) (void)t.write_png(w, std::filesystem::path(dir) / "icons.png");
}

// The pixels SvgCache paints for `path` at size × size from what `loader` serves, and the
// paths it asked for.
std::pair<std::vector<unsigned char>, std::vector<std::string>> painted(std::string_view path, int size,
                                                                        const kelv::AssetLoader& loader) {
    std::vector<std::string> asked;
    kelv::AssetLoader recording = [&](std::string_view p) {
        asked.emplace_back(p);
        return loader(p);
    };
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size + 2, size + 2);
    cairo_t* cr = cairo_create(surface);
    kelv::SvgCache svgs;
    const kelv::Bounds bounds{{1, 1}, {float(size), float(size)}};
    EXPECT_TRUE(svgs.paint(cr, path, bounds, {0.1f, 0.4f, 0.3f, 0.8f}, recording)) << path;
    EXPECT_TRUE(svgs.paint(cr, path, bounds, {0.1f, 0.4f, 0.3f, 0.8f}, recording)) << "drawn again from the cache";
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels(data, data + size_t(cairo_image_surface_get_stride(surface)) * size_t(size + 2));
    cairo_surface_destroy(surface);
    return {pixels, asked};
}

// A start draws the listed icons from masks made at build time: each must paint the very
// pixels the document draws at that size, without the document being asked for.
TEST(IconMasks, EveryMaskPaintsWhatItsDocumentDrawsAtThatSize) {
    const auto masks = embedded_icon_masks();
    ASSERT_FALSE(masks.empty());
    for (const auto& m : masks) {
        const std::string_view at = m.path.substr(0, m.path.rfind('@'));
        const int size = std::stoi(std::string(m.path.substr(at.size() + 1)));
        ASSERT_EQ(m.path, kelv::svg_mask_path(at, size, size));
        ASSERT_EQ(m.bytes.size(), size_t(size) * size_t(size)) << m.path;
        auto [from_document, asked_document] = painted(at, size, [&](std::string_view p) -> std::optional<std::string> {
            if (p == at) return std::string(*IconAssets::find(at));
            return std::nullopt;
        });
        auto [from_mask, asked_mask] = painted(at, size, IconAssets().loader());
        EXPECT_EQ(from_mask, from_document) << m.path;
        EXPECT_EQ(asked_document, (std::vector<std::string>{std::string(m.path), std::string(at)})) << m.path;
        EXPECT_EQ(asked_mask, std::vector<std::string>{std::string(m.path)}) << m.path;
    }
    // A size without a mask is drawn from the document.
    auto [pixels, asked] = painted("vorna/icons/x.svg", 17, IconAssets().loader());
    EXPECT_EQ(asked, (std::vector<std::string>{"vorna/icons/x.svg@17x17.a8", "vorna/icons/x.svg"}));
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0), std::ptrdiff_t(pixels.size()));

    // A document that cannot be had draws nothing and is looked for once, not on every frame.
    std::vector<std::string> looked_for;
    const kelv::AssetLoader nothing = [&](std::string_view p) -> std::optional<std::string> {
        looked_for.emplace_back(p);
        return std::nullopt;
    };
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    kelv::SvgCache svgs;
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_FALSE(svgs.paint(cr, "kit/gone.svg", kelv::Bounds{{0, 0}, {8, 8}}, {0, 0, 0, 1}, nothing));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_EQ(looked_for, (std::vector<std::string>{"kit/gone.svg@8x8.a8", "kit/gone.svg"}));
}

TEST(IconElement, IsAnSvgOfTheGivenSizeAndColorWithoutIdOrListeners) {
    auto e = icon("check", 14, rgb_hex(0x0B7D70, 0.5f));
    auto* svg = dynamic_cast<kelv::Svg*>(e.get());
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->source, "vorna/icons/check.svg");
    EXPECT_EQ(svg->style.width, kelv::Length::px(14));
    EXPECT_EQ(svg->style.height, kelv::Length::px(14));
    EXPECT_FLOAT_EQ(svg->style.text.color->a, 0.5f);
    EXPECT_FALSE(svg->element_id);
    EXPECT_FALSE(svg->interactivity);
    EXPECT_EQ(dynamic_cast<kelv::Svg*>(icon("x", 0, {}).get())->style.width, kelv::Length::px(0));
}

class IconGenerator : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::ChildResult generate(const std::string& list, const std::map<std::string, std::string>& docs,
                                         std::optional<std::string> masks = std::nullopt) {
        std::filesystem::create_directories(temp.path() / "icons");
        std::ofstream(temp.path() / "icons.txt") << list;
        for (const auto& [name, doc] : docs) std::ofstream(temp.path() / "icons" / (name + ".svg")) << doc;
        std::vector<std::string> command = {VORNA_ICON_GEN, (temp.path() / "icons.txt").string(),
                                            (temp.path() / "icons").string(), output().string()};
        if (masks) {
            std::ofstream(temp.path() / "masks.txt") << *masks;
            command.push_back((temp.path() / "masks.txt").string());
        }
        return vorna::testing::run_child(command);
    }
    std::filesystem::path output() const { return temp.path() / "table.cpp"; }
};

constexpr const char* good = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" stroke="currentColor"><line x1="1" y1="1" x2="9" y2="9"/></svg>)";

TEST_F(IconGenerator, EmbedsAGoodSetInListOrder) {
    auto r = generate("b\na\n", {{"a", good}, {"b", good}}, "a 3\nb 2\na 3\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::ifstream in(output());
    std::string code((std::istreambuf_iterator<char>(in)), {});
    auto b = code.find("\"vorna/icons/b.svg\""), a = code.find("\"vorna/icons/a.svg\"");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(b, a);
    const auto mask = code.find("\"vorna/icons/a.svg@3x3.a8\"");
    ASSERT_NE(mask, std::string::npos);
    EXPECT_EQ(code.find("\"vorna/icons/a.svg@3x3.a8\"", mask + 1), std::string::npos) << "a mask listed twice is made once";
    EXPECT_NE(code.find("\"vorna/icons/b.svg@2x2.a8\""), std::string::npos);
    EXPECT_NE(code.find("\\042currentColor\\042"), std::string::npos) << "quotes are escaped";
}

TEST_F(IconGenerator, RefusesABrokenSetAndWritesNothing) {
    const struct {
        const char* what;
        std::string list;
        std::map<std::string, std::string> docs;
        const char* message;
        std::optional<std::string> masks = std::nullopt;
    } cases[] = {
        {"missing document", "a\nb\n", {{"a", good}}, "b.svg: missing"},
        {"not SVG", "a\n", {{"a", "<svg currentColor"}}, "does not parse"},
        {"no currentColor", "a\n", {{"a", R"(<svg xmlns="http://www.w3.org/2000/svg" stroke="black"/>)"}}, "currentColor"},
        {"foreign element",
         "a\n",
         {{"a", R"(<svg xmlns="http://www.w3.org/2000/svg" fill="currentColor"><text>A</text></svg>)"}},
         "<text>"},
        {"unlisted document", "a\n", {{"a", good}, {"extra", good}}, "extra.svg: not in"},
        {"mask of an icon outside the set", "a\n", {{"a", good}}, "\"b 12\" is not an icon", "a 12\nb 12\n"},
        {"mask without a size", "a\n", {{"a", good}}, "\"a\" is not an icon", "a\n"},
        {"mask of size zero", "a\n", {{"a", good}}, "\"a 0\" is not an icon", "a 0\n"},
        {"mask with more after its size", "a\n", {{"a", good}}, "\"a 12 12\" is not an icon", "a 12 12\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(temp.path() / "icons");
        std::filesystem::remove(output());
        auto r = generate(c.list, c.docs, c.masks);
        EXPECT_EQ(r.exit_code, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(output())) << c.what;
    }
}

}  // namespace
}  // namespace vorna::uikit
