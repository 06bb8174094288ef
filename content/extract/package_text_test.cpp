#include "content/extract/package_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/extract/extracted_text.h"
#include "content/extract/xml_text.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using testing::TempFolderTest;

TEST(XmlText, CharacterDataReferencesAndDamage) {
    struct Case {
        std::string_view xml;
        std::string_view text;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><a><b>x</b><c/>y</a>", "x y "},
        {"<a>&lt;&gt;&amp;&apos;&quot;&copy;&#169;&#xA9;&#xD800;&#x110000;</a>", "<>&'\"©© "},
        {"<a><![CDATA[<raw> \xFF]]></a>", "<raw> \uFFFD "},
        {"<a>kept<b>also</c>lost</a>", "keptalso"},
        {"<a>bare & ampersand</a>", "bare "},
        {"<a>\xC3(</a><b>ok</b>", " ok "}, // invalid UTF-8 character data is dropped
        {"<!DOCTYPE a [<!ENTITY e \"v\">]><!-- c --><a>t</a>", "t "},
        {"<a x=\"1\" y='2'>v</a>", "v "},
        {"<a x=1>v</a>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xml_text(c.xml, 64'000), c.text) << c.xml;
    EXPECT_EQ(xml_text("<a>one</a><b>two</b><c>three</c>", 4), "one ");
}

TEST(SheetXmlText, SharedStringIndexesAreLeftOut) {
    const std::string_view sheet = "<x:worksheet xmlns:x=\"s\"><x:sheetData><x:row>"
                                   "<x:c r=\"A1\" x:t=\"s\"><x:v>7</x:v></x:c>"
                                   "<x:c r=\"B1\" t=\"str\"><x:f>A1</x:f><x:v>formula</x:v></x:c>"
                                   "<x:c r=\"C1\"><x:v>42</x:v></x:c>"
                                   "<x:c r=\"D1\" t=\"inlineStr\"><x:is><x:t>inline</x:t></x:is></x:c>"
                                   "<x:c r=\"E1\"/></x:row></x:sheetData></x:worksheet>";
    EXPECT_EQ(sheet_xml_text(sheet, 64'000), " formula 42 inline ");
}

TEST(NaturalNameKey, NumbersSortByValueAndEqualKeysKeepTheirOrder) {
    EXPECT_EQ(natural_name_key("slide2.xml"), "slide00000002.xml");
    EXPECT_EQ(natural_name_key("a123456789"), "a123456789");
    std::vector<std::string> names = {"s10", "section01", "s9", "section1", "s"};
    sort_by_natural_key(names);
    EXPECT_EQ(names, (std::vector<std::string>{"s", "s9", "s10", "section01", "section1"}));
}

// Packs the files below `folder` into `archive` with the zip tool.
void zip_folder(const std::filesystem::path& folder, const std::filesystem::path& archive) {
    const auto result = vorna::testing::run_child({"zip", "-q", "-r", "-X", archive.string(), "."},
                                                  {.working_folder = folder.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

class PackageText : public TempFolderTest {
  protected:
    std::optional<std::string> extract(const std::filesystem::path& path) {
        return extract_text(path.string(), base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
    }
};

TEST_F(PackageText, WordDocumentPartsInOrderAndDamageKeepsEarlierText) {
    temp.write_file("d/word/document.xml", "<w:document><w:body><w:p><w:r><w:t>본문 text</w:t></w:r></w:p>"
                                           "<w:p><w:t>before damage</w:t></w:wrong><w:t>after</w:t></w:p>");
    temp.write_file("d/word/header1.xml", "<w:hdr><w:t>Header</w:t></w:hdr>");
    temp.write_file("d/word/footnotes.xml", "<w:footnotes><w:t>Footnote</w:t></w:footnotes>");
    temp.write_file("d/word/styles.xml", "<w:styles><w:t>never</w:t></w:styles>");
    zip_folder(temp / "d", temp / "report.docx");
    EXPECT_EQ(extract(temp / "report.docx"), "본문 text   before damage \nFootnote  \nHeader  \n");
}

TEST_F(PackageText, SlidesSheetsAndOpenDocuments) {
    for (int i = 1; i <= 12; ++i)
        temp.write_file("p/ppt/slides/slide" + std::to_string(i) + ".xml", "<p:sld>s" + std::to_string(i) + "</p:sld>");
    temp.write_file("p/ppt/slides/_rels/slide1.xml.rels", "<r>no</r>");
    zip_folder(temp / "p", temp / "deck.pptx");
    EXPECT_EQ(extract(temp / "deck.pptx"), "s1 \ns2 \ns3 \ns4 \ns5 \ns6 \ns7 \ns8 \ns9 \ns10 \ns11 \ns12 \n");

    temp.write_file("x/xl/sharedStrings.xml", "<sst><si><t>shared</t></si></sst>");
    temp.write_file("x/xl/worksheets/sheet1.xml", "<worksheet><c t=\"s\"><v>0</v></c><c><v>3.5</v></c></worksheet>");
    zip_folder(temp / "x", temp / "book.xlsx");
    EXPECT_EQ(extract(temp / "book.xlsx"), "shared   \n 3.5 \n");

    temp.write_file("o/content.xml", "<office:document-content><text:p>열린 문서</text:p></office:document-content>");
    temp.write_file("o/meta.xml", "<meta>no</meta>");
    zip_folder(temp / "o", temp / "letter.odt");
    EXPECT_EQ(extract(temp / "letter.odt"), "열린 문서  \n");
}

TEST_F(PackageText, LimitsGiveNothingOrStopAtTheCap) {
    // Twenty MiB of spaces before the words: only the first 16 MiB are inflated.
    std::string bomb = "<w:document><w:t>";
    bomb.append(20 * 1024 * 1024, ' ');
    bomb += "hidden</w:t></w:document>";
    temp.write_file("b/word/document.xml", bomb);
    zip_folder(temp / "b", temp / "bomb.docx");
    EXPECT_EQ(extract(temp / "bomb.docx"), std::nullopt);

    const auto huge = temp.write_file("huge.docx", "");
    ASSERT_EQ(::truncate(huge.c_str(), 70 * 1024 * 1024), 0);
    EXPECT_EQ(extract(huge), std::nullopt);
    EXPECT_EQ(extract(temp.write_file("plain.xlsx", "PK but not really")), std::nullopt);
}

} // namespace
} // namespace vorna::content
