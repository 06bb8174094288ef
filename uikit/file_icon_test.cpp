#include <gtest/gtest.h>

#include "core/entry/file_kind.h"
#include "core/naming/extension_kinds.h"
#include "kelv/element/media.h"
#include "kelv/testing/test_app.h"
#include "uikit/file_icon.h"

namespace vorna::uikit {
namespace {

TEST(FileKindOf, EveryExtensionOfTheTableInAnyCase) {
    const std::pair<FileKind, std::vector<std::string>> table[] = {
        {FileKind::AppBundle, {"app"}},
        {FileKind::Document, {"doc", "odt", "rtf", "docx", "docm", "pages"}},
        {FileKind::Spreadsheet, {"xls", "csv", "tsv", "ods", "xlsx", "xlsm", "numbers"}},
        {FileKind::Presentation, {"ppt", "odp", "key", "pptx", "pptm"}},
        {FileKind::Pdf, {"pdf"}},
        {FileKind::Image, {"png", "jpg", "gif", "bmp", "tif", "ico", "raw", "cr2", "nef", "psd", "svg", "jpeg", "tiff",
                           "heic", "heif", "webp", "avif", "icns"}},
        {FileKind::Video, {"mp4", "mov", "m4v", "avi", "mkv", "wmv", "flv", "mpg", "3gp", "webm", "mpeg", "ts_video"}},
        {FileKind::Audio, {"mp3", "m4a", "aac", "wav", "ogg", "oga", "aif", "wma", "caf", "flac", "opus", "aiff"}},
        {FileKind::Archive, {"zip", "rar", "tar", "tgz", "bz2", "zst", "7z", "gz", "xz"}},
        {FileKind::Code, {"json", "jsonl", "yaml", "yml", "toml", "xml", "sql", "swift", "js", "ts", "tsx", "jsx",
                          "rs", "py", "rb", "go", "java", "kt", "c", "h", "cc", "cpp", "hpp", "cs", "php", "sh", "zsh",
                          "bash", "html", "htm", "css", "scss", "lua", "dart"}},
        {FileKind::Text, {"txt", "log"}},
        {FileKind::Markdown, {"md", "markdown"}},
        {FileKind::DiskImage, {"dmg", "iso", "img"}},
        {FileKind::Font, {"ttf", "otf", "ttc", "woff", "woff2"}},
        {FileKind::InstallerPackage, {"pkg"}},
    };
    size_t code = 0;
    for (const auto& [kind, extensions] : table) {
        for (const auto& ext : extensions) {
            std::string upper = ext;
            for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(file_kind_of("item." + ext, false), kind) << ext;
            EXPECT_EQ(file_kind_of("Item." + upper, false), kind) << upper;
            if (kind == FileKind::Code) ++code;
        }
    }
    EXPECT_EQ(code, 34u);
    EXPECT_EQ(file_kind_of("x.exe", false), FileKind::Other);
    EXPECT_EQ(file_kind_of("x.7Z", false), FileKind::Archive);
    // Full Unicode lower-casing: the Kelvin sign lowers to an ASCII k.
    EXPECT_EQ(file_kind_of("deck.\xE2\x84\xAA" "EY", false), FileKind::Presentation);
    EXPECT_EQ(file_kind_of("x.p\xC3\xB6" "f", false), FileKind::Other);
}

// The Part's edge names, and the kind word that core's filter gives the same items (core
// serves other uses with its own lists; on these names the two agree).
TEST(FileKindOf, EdgeNamesAgreeWithCoresKindWords) {
    const struct {
        const char* name;
        bool dir;
        FileKind kind;
        const char* core_word;  // empty: no kind word of core matches
    } cases[] = {
        {"Report.PDF", false, FileKind::Pdf, "pdf"},
        {"archive.tar.gz", false, FileKind::Archive, "archive"},
        {".bashrc", false, FileKind::Other, ""},
        {"Makefile", false, FileKind::Other, ""},
        {"notes.", false, FileKind::Other, ""},
        {"Tools.app", true, FileKind::AppBundle, "app"},
        {"photos.png", true, FileKind::Folder, "folder"},
        {"Tools.app", false, FileKind::AppBundle, "app"},
        {"clip.ts", false, FileKind::Code, "document"},
        // Core's video word does not know this extension; only the glyph does.
        {"clip.ts_video", false, FileKind::Video, ""},
    };
    const char* words[] = {"app", "folder", "document", "pdf", "image", "video", "audio", "archive"};
    for (const auto& c : cases) {
        EXPECT_EQ(file_kind_of(c.name, c.dir), c.kind) << c.name;
        if (*c.core_word) EXPECT_TRUE(core::kind_matches(c.name, c.dir, c.core_word)) << c.name;
        else
            for (const char* w : words) EXPECT_FALSE(core::kind_matches(c.name, c.dir, w)) << c.name << " " << w;
    }
}

// The glyph is a column of core's kind table: an extension's glyph and its other kinds come
// from one row, so the glyph knows no extension the table lacks. The extensions the glyph
// once listed alone (cr2, nef, psd, flv, the fonts) have rows that answer nothing else, and
// where the uses differ (wmv is no video to the listing) each keeps its own answer.
TEST(FileKindOf, TheGlyphAndTheOtherKindsComeFromOneRow) {
    const struct {
        std::string_view extension;
        FileKind glyph;
        core::ListingCategory listing;
        core::StorageGroup storage;
        core::KindName kind_name;
    } cases[] = {
        {"wmv", FileKind::Video, core::ListingCategory::none, core::StorageGroup::videos, core::KindName::none},
        {"flv", FileKind::Video, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"3gp", FileKind::Video, core::ListingCategory::video, core::StorageGroup::other, core::KindName::none},
        {"ts_video", FileKind::Video, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"cr2", FileKind::Image, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"nef", FileKind::Image, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"psd", FileKind::Image, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"svg", FileKind::Image, core::ListingCategory::none, core::StorageGroup::images, core::KindName::image},
        {"ttf", FileKind::Font, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"woff2", FileKind::Font, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"zst", FileKind::Archive, core::ListingCategory::none, core::StorageGroup::other, core::KindName::none},
        {"aifc", FileKind::Other, core::ListingCategory::audio, core::StorageGroup::other, core::KindName::none},
        {"app", FileKind::AppBundle, core::ListingCategory::none, core::StorageGroup::apps, core::KindName::app},
        {"md", FileKind::Markdown, core::ListingCategory::none, core::StorageGroup::documents,
         core::KindName::text_document},
    };
    for (const auto& c : cases) {
        const core::ExtensionKinds* row = core::extension_kinds(c.extension);
        ASSERT_NE(row, nullptr) << c.extension;
        EXPECT_EQ(row->glyph, c.glyph) << c.extension;
        EXPECT_EQ(file_kind_of("item." + std::string(c.extension), false), c.glyph) << c.extension;
        EXPECT_EQ(row->listing, c.listing) << c.extension;
        EXPECT_EQ(row->storage, c.storage) << c.extension;
        EXPECT_EQ(row->kind_name, c.kind_name) << c.extension;
    }
    // The rows only the glyph needs leave the filter's words as they were.
    for (const char* name : {"raw.cr2", "layers.psd", "clip.flv", "face.ttf"})
        for (const char* word : {"image", "video", "document", "archive", "app"})
            EXPECT_FALSE(core::kind_matches(name, false, word)) << name << " " << word;
    EXPECT_EQ(file_kind_of("x.unknown", false), FileKind::Other);
    EXPECT_EQ(core::extension_kinds("unknown"), nullptr);
}

TEST(FileGlyph, KindColorsAndMarksOfBothModes) {
    const struct {
        FileKind kind;
        uint32_t light, dark;
        GlyphMarkKind mark;
    } rows[] = {
        {FileKind::Document, 0x2F6FE4, 0x4A86F0, GlyphMarkKind::Lines},
        {FileKind::Spreadsheet, 0x1E9A5A, 0x2DB06C, GlyphMarkKind::Grid},
        {FileKind::Presentation, 0xE3702B, 0xF0823C, GlyphMarkKind::Bars},
        {FileKind::Pdf, 0xE0453A, 0xEE5A4E, GlyphMarkKind::Label},
        {FileKind::Image, 0xD6457E, 0xE65C92, GlyphMarkKind::Picture},
        {FileKind::Video, 0x7E57E0, 0x9470F0, GlyphMarkKind::Play},
        {FileKind::Audio, 0xC2459B, 0xD65CB0, GlyphMarkKind::Wave},
        {FileKind::Archive, 0xC9962A, 0xD9A63A, GlyphMarkKind::Zipper},
        {FileKind::Code, 0x4D5BD6, 0x6672E8, GlyphMarkKind::Brackets},
        {FileKind::Text, 0x6E7887, 0x8590A0, GlyphMarkKind::Lines},
        {FileKind::Markdown, 0x4F6378, 0x6F8398, GlyphMarkKind::Lines},
        {FileKind::DiskImage, 0x5A6B85, 0x7486A0, GlyphMarkKind::Disc},
        {FileKind::Font, 0x9A55C9, 0xAE6CDB, GlyphMarkKind::Label},
        {FileKind::InstallerPackage, 0xA9773A, 0xBE8C4E, GlyphMarkKind::Box},
        {FileKind::Other, 0x6E7887, 0x8590A0, GlyphMarkKind::Lines},
        {FileKind::Folder, 0x4C8EEA, 0x5B9BF0, GlyphMarkKind::None},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(kind_glyph_color(r.kind, false), rgb_hex(r.light)) << int(r.kind);
        EXPECT_EQ(kind_glyph_color(r.kind, true), rgb_hex(r.dark)) << int(r.kind);
        EXPECT_EQ(kind_mark(r.kind).kind, r.mark) << int(r.kind);
    }
    EXPECT_EQ(kind_mark(FileKind::Pdf).label, "PDF");
    EXPECT_EQ(kind_mark(FileKind::Font).label, "Aa");
}

void expect_rect(MarkRect got, MarkRect want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.w, want.w);
    EXPECT_FLOAT_EQ(got.h, want.h);
}

TEST(FileGlyph, GeometryOfTheWorkedExamplesAndThresholds) {
    auto f16 = folder_glyph_geometry(16);
    expect_rect(f16.back, {0.5f, 4.32f, 15, 10});
    expect_rect(f16.tab, {0.5f, 2.32f, 6, 4});
    EXPECT_FLOAT_EQ(f16.front.y, 5.92f);
    EXPECT_FLOAT_EQ(f16.front.h, 8.4f);
    EXPECT_FLOAT_EQ(f16.radius, 1.6f);
    EXPECT_FALSE(f16.highlight);
    auto f64 = folder_glyph_geometry(64);
    expect_rect(f64.back, {2, 15.28f, 60, 42});
    expect_rect(f64.tab, {2, 8.28f, 25, 14});
    EXPECT_FLOAT_EQ(f64.front.y, 22);
    EXPECT_FLOAT_EQ(f64.front.h, 35.28f);
    ASSERT_TRUE(f64.highlight);
    EXPECT_FLOAT_EQ(f64.highlight->x, 8.4f);
    EXPECT_FLOAT_EQ(f64.highlight->w, 47.2f);
    EXPECT_FALSE(folder_glyph_geometry(19).highlight);
    EXPECT_TRUE(folder_glyph_geometry(20).highlight);

    auto p = file_glyph_geometry(64);
    EXPECT_EQ(p.x0, 7);
    EXPECT_EQ(p.x0 + p.w, 57);
    EXPECT_EQ(p.y0, 1.5f);
    EXPECT_EQ(p.y0 + p.h, 62.5f);
    EXPECT_FLOAT_EQ(p.radius, 7.04f);
    EXPECT_EQ(p.fold, 17);
    EXPECT_FLOAT_EQ(p.fold_radius, 4.224f);
    EXPECT_EQ(p.line, 4);
    ASSERT_TRUE(p.mark);
    EXPECT_FLOAT_EQ(p.mark->x, 17);
    EXPECT_FLOAT_EQ(p.mark->y, 22.24f);
    EXPECT_FLOAT_EQ(p.mark->w, 30);
    EXPECT_FLOAT_EQ(p.mark->h, 30.5f);
    EXPECT_FALSE(file_glyph_geometry(12).mark);
    EXPECT_TRUE(file_glyph_geometry(13).mark);

    EXPECT_EQ(glyph_label_size("PDF", 16), 6) << "0.24 x 16 = 3.84, raised to 6";
    EXPECT_FLOAT_EQ(glyph_label_size("PDF", 29), 6.96f);
    EXPECT_FLOAT_EQ(glyph_label_size("PDF", 40), 8);
    EXPECT_FLOAT_EQ(glyph_label_size("Aa", 40), 10.4f);
}

TEST(FileGlyph, MarkShapesInTheirRectangle) {
    const MarkRect r{10, 20, 30, 40};
    auto lines = build_kind_mark({GlyphMarkKind::Lines}, r, 64);
    ASSERT_EQ(lines.size(), 4u);
    const float widths[] = {30, 24.6f, 30, 18};
    for (int k = 0; k < 4; ++k) {
        auto bar = std::get<mark::FilledRect>(lines[size_t(k)]);
        EXPECT_FLOAT_EQ(bar.rect.w, widths[k]);
        EXPECT_FLOAT_EQ(bar.rect.h, 4.2f) << "0.105 h beats t = 4";
        EXPECT_FLOAT_EQ(bar.rect.y + bar.rect.h / 2, 20 + (0.25f * float(k) + 0.125f) * 40);
    }
    auto disc = build_kind_mark({GlyphMarkKind::Disc}, r, 64);
    auto ring = std::get<mark::Ring>(disc[0]);
    EXPECT_FLOAT_EQ(ring.x, 5);
    EXPECT_FLOAT_EQ(ring.diameter, 40);
    EXPECT_FLOAT_EQ(ring.line_width, 5.6f);
    auto picture = build_kind_mark({GlyphMarkKind::Picture}, r, 64);
    auto sun = std::get<mark::Circle>(picture[0]);
    EXPECT_FLOAT_EQ(sun.y + sun.diameter, 20 + 0.38f * 40) << "the circle's bottom";
    EXPECT_EQ(std::get<mark::Polygon>(picture[1]).points.size(), 5u);
    EXPECT_EQ(std::get<mark::TextLabel>(build_kind_mark(kind_mark(FileKind::Pdf), r, 32)[0]).size_factor, 0.2f);
    EXPECT_TRUE(build_kind_mark({}, r, 64).empty());
}

// Glyphs drawn through the framework: sizes, label children and colours by pixel.
TEST(FileGlyph, DrawsThroughTheFramework) {
    kelv::TestApp t;
    const auto light = Palette::for_mode(false);
    const Rgba label{0.8f, 0.2f, 0.2f, 1};
    auto w = t.open_window({200, 70}, [&](kelv::Window&, kelv::App&) {
        using namespace kelv;
        return AnyElement(div()
                              .flex_row()
                              .items_start()
                              .child(div().id("folder").child(folder_glyph(light, label, 64)))
                              .child(div().id("pdf16").child(file_glyph(FileKind::Pdf, light, 16)))
                              .child(div().id("pdf12").child(file_glyph(FileKind::Pdf, light, 12)))
                              .child(div().id("font13").child(kind_glyph(FileKind::Font, light, std::nullopt, 13)))
                              .child(div().id("bundle").child(kind_glyph(FileKind::AppBundle, light, std::nullopt, 20))));
    });
    auto& win = t.window(w);
    EXPECT_EQ(t.bounds_of(w, "folder")->size, (kelv::Size{64, 64}));
    auto glyph_of = [&](const char* id) { return win.element_by_id(id)->children[0].get(); };
    // A label child only from 13 px on; the 16 px PDF label is 6 px.
    ASSERT_EQ(glyph_of("pdf16")->children.size(), 2u);
    EXPECT_EQ(glyph_of("pdf16")->children[1]->style.text.font_size, 6.f);
    EXPECT_EQ(glyph_of("pdf16")->children[1]->style.position, kelv::Position::absolute);
    EXPECT_EQ(glyph_of("pdf12")->children.size(), 1u);
    EXPECT_EQ(glyph_of("font13")->children.size(), 2u);
    EXPECT_EQ(glyph_of("bundle")->children.size(), 1u) << "a bundle is a folder glyph";
    EXPECT_FALSE(glyph_of("pdf16")->element_id);

    auto pixel = [&](int x, int y) {
        const auto& f = t.platform_window(w).last_frame();
        const uint8_t* p = &f[size_t(y * t.platform_window(w).frame_width() + x) * 4];
        return Rgba{p[2] / 255.f, p[1] / 255.f, p[0] / 255.f, 1};
    };
    // The tab (at 78 % of the label colour) and the bottom of the front (the label colour).
    auto tab = pixel(8, 12), front = pixel(32, 55);
    EXPECT_NEAR(tab.r, 0.8f * 0.78f, 0.02f);
    EXPECT_NEAR(tab.g, 0.2f * 0.78f, 0.02f);
    EXPECT_NEAR(front.r, 0.8f, 0.03f);
    EXPECT_NEAR(front.b, 0.2f, 0.03f);
}

}  // namespace
}  // namespace vorna::uikit
