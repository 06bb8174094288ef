#include "core/text/kind_names.h"

#include "core/text/ui_text.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using enum UiLanguage;

TEST(KindNameKo, JudgesTheLastExtension) {
    const struct {
        std::string_view name;
        bool is_file;
        std::string_view expected;
    } cases[] = {
        {"Report.PDF", true, "PDF 문서"},
        {"notes.md", true, "텍스트 문서"},
        {"data.Numbers", true, "스프레드시트"},
        {"archive.tar.gz", true, "압축 파일"},
        {"photo.xcf", true, "XCF 파일"},
        {"straße.maß", true, "MASS 파일"}, // full upper-casing
        {"movie.MKV", true, "동영상"},
        {".bashrc", true, "문서"},
        {"file.", true, "문서"},
        {"README", true, "문서"},
        {"Photos.app", false, "폴더"},
        {"Tool.app", true, "응용 프로그램"},
        // Only the whole extension, of any length, names a kind.
        {"a.7Z", true, "압축 파일"},
        {"a.TX", true, "TX 파일"},
        {"a.txtx", true, "TXTX 파일"},
        {"a.Numbersx", true, "NUMBERSX 파일"},
        {"a.jpeg2", true, "JPEG2 파일"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_name_ko(c.name, c.is_file), c.expected) << c.name;
    }
}

// A byte that ends no extension in the table still makes it another one.
TEST(KindNameKo, AnExtensionWithANulByteIsNoKnownOne) {
    EXPECT_EQ(kind_text_id(std::string_view("a.md\0", 5), true), kind_text_id("a.xcf", true));
    EXPECT_NE(kind_text_id("a.md", true), kind_text_id("a.xcf", true));
}

// A label of "{ext} 파일" kept while the name lost its extension names the name's own kind.
TEST(KindNameKo, AnExtensionLabelForANameWithoutOneNamesTheNamesKind) {
    const TextId extension_kind = kind_text_id("photo.xcf", true);
    EXPECT_EQ(kind_name_ko(extension_kind, "photo.xcf"), "XCF 파일");
    for (std::string_view name : {"photo", "", ".xcf", "photo."})
        EXPECT_EQ(kind_name_ko(extension_kind, name), "문서") << name;
}

TEST(LocalizedKindName, TranslatesKindNamesOnly) {
    const struct {
        UiLanguage language;
        std::string_view korean;
        std::string expected;
    } cases[] = {
        {Korean, "PNG 파일", "PNG 파일"},
        {German, "PNG 파일", "PNG-Datei"},
        {English, "XCF 파일", "XCF File"},
        {French, "XCF 파일", "Fichier XCF"},
        {English, "폴더", std::string(ui_text(English, 220))},
        {German, "압축 파일", std::string(ui_text(German, 585))}, // a named kind, not an extension label
        {English, "문서", std::string(ui_text(English, 576))},
        {English, "디스크 이미지", std::string(ui_text(English, 587))},
        {Japanese, "컴퓨터", "컴퓨터"},
        {Spanish, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localized_kind_name(c.language, c.korean), c.expected) << c.korean;
    }
    EXPECT_EQ(ui_text(English, 576), "Document");
}

} // namespace
} // namespace vorna::core
