#include "content/extract/extracted_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/extract/index_kind.h"
#include "content/extract/pending_bytes.h"
#include "content/extract/rtf_text.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using namespace std::literals;
using testing::TempFolderTest;

TEST(IndexKind, KindsOfNames) {
    struct Case {
        std::string_view name;
        std::optional<IndexKind> kind;
    };
    const Case cases[] = {
        {"report.PDF", IndexKind::pdf},
        {"archive.tar.docx", IndexKind::package_document},
        {".docx", IndexKind::package_document},
        {"notes", std::nullopt},
        {"a.hwp", IndexKind::hwp_document},
        {"a.HWPX", IndexKind::hwp_document},
        {"a.jpeg", IndexKind::picture},
        {"a.flac", IndexKind::sound},
        {"a.webm", IndexKind::video},
        {"a.3gp", IndexKind::video},
        {"a.svg", IndexKind::markup},
        {"a.zsh", IndexKind::plain_text},
        {"a.rtf", IndexKind::rich_text},
        {"a.numbers", IndexKind::package_document},
        {"a.exe", std::nullopt},
        {"a.", std::nullopt},
        {"Ä.TXT", IndexKind::plain_text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index_kind_of_name(c.name), c.kind) << c.name;
}

TEST(FinishExtractedText, BlankIsNothingAndLongTextIsCutByCharacters) {
    EXPECT_EQ(finish_extracted_text(""), std::nullopt);
    EXPECT_EQ(finish_extracted_text(" \n\t\u3000 \n"), std::nullopt);
    EXPECT_EQ(finish_extracted_text("  a  b \n"), "  a  b \n");

    std::string long_text;
    for (int i = 0; i < 70'000; ++i)
        long_text += "가";
    const auto cut = finish_extracted_text(long_text);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 64'000u * 3); // whole three-byte characters, never a split one
}

// A descriptor of a fresh file; the test checks afterwards that extraction closed it.
int open_fixture(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

class ExtractText : public TempFolderTest {};

TEST_F(ExtractText, EveryPathClosesTheDescriptor) {
    const auto notes = temp.write_file("notes", "words");
    const auto picture = temp.write_file("a.png", "\x89PNG");
    const auto bad_docx = temp.write_file("bad.docx", "not a zip");
    const auto hidden_docx = temp.write_file(".docx", "not a zip");
    const auto bad_pdf = temp.write_file("bad.pdf", "%PDF-1.4 broken");
    const auto bad_hwp = temp.write_file("bad.hwp", "not a compound file");
    for (const auto& path : {notes, picture, bad_docx, hidden_docx, bad_pdf, bad_hwp}) {
        const int fd = open_fixture(path);
        EXPECT_EQ(extract_text(path.string(), base::UniqueFd(fd)), std::nullopt) << path;
        EXPECT_FALSE(is_open(fd)) << path;
    }
}

TEST_F(ExtractText, PlainTextGoesToTheHandedInReader) {
    const auto path = temp.write_file("a.md", "# Title");
    std::optional<IndexKind> seen;
    const TextDocumentReader reader = [&](std::string_view, base::UniqueFd, IndexKind kind) {
        seen = kind;
        return std::optional<std::string>("read");
    };
    EXPECT_EQ(extract_text(path.string(), base::UniqueFd(open_fixture(path)), reader), "read");
    EXPECT_EQ(seen, IndexKind::plain_text);
    EXPECT_EQ(extract_text((temp / "..").string(), base::UniqueFd(open_fixture(path)), reader), std::nullopt);
}

TEST_F(ExtractText, RtfIsReadFromItsFirst512000BytesOnly) {
    std::string rtf = "{\\rtf1 start {\\*\\filler ";
    rtf.append(512'000 - rtf.size() - 5, 'x');
    rtf += "} end tail beyond the limit}";
    const auto path = temp.write_file("long.rtf", rtf);
    const auto text = extract_text(path.string(), base::UniqueFd(open_fixture(path)));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "start  end");
}

TEST(RtfToText, Conversions) {
    struct Case {
        std::string_view rtf;
        std::string_view text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi \\'c7\\'d1\\'b1\\'db}", "한글"},
        {"{\\rtf1 \\u54620?\\u-3913?x}", "한\uF0B7x"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255;}{\\*\\generator Writer 1.0;}Body}", "Body"},
        {"a\\par b\\line c\\page d\\tab e\\cell f\\~g\\\\h\\{\\}", "a\nb\nc\nd e f g\\h{}"},
        {"{\\rtf1 {\\header skipped}}after} loose", "after loose"},
        {"{\\info{\\title T}}{\\pict 0a0b}{\\*\\unknown x}seen", "seen"},
        {"\xEF\xBB\xBF", ""},
        {"\\'ef\\'bb\\'bf\\'ed\\'95\\'9c", "한"},
        {"ab\\", "ab"},
        {"ab\\'c", "ab"},
        {"x\\u55296?y", "x\uFFFDy"},
        {"x\\u99999999999 y", "xy"},
        {"line\r\nbreaks", "linebreaks"},
        {"a\\'zzb", "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtf_to_text(c.rtf), c.text) << c.rtf;
    // Literal UTF-8 without a byte order mark is read as EUC-KR: never the original text.
    EXPECT_NE(rtf_to_text("\xED\x95\x9C"), "한");
}

TEST(DecodePendingBytes, MarksAndTheWebRulesOfEucKr) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"\xC7\xD1", "한"},
        {"\x81\x41", "갂"}, // a syllable of the extended rows
        {"\xC7"
         "C",
         "\uFFFD"
         "C"}, // no character: the ASCII byte is read again
        {"\x80"
         "a\xFF",
         "\uFFFD"
         "a\uFFFD"},
        {"\xC9\xA1", "\uFFFD"}, // the user-defined rows have no characters
        {"\xB0", "\uFFFD"},     // a lead byte at the end
        {"\xFF\xFE\x5C\xD5", "한"},
        {"\xFE\xFF\xD5\x5C", "한"},
        {"\xFF\xFE\x3D\xD8\x00\xDE"sv, "😀"},
        {"\xFF\xFE\x00\xD8"sv, "\uFFFD"},
    };
    for (const auto& c : cases) {
        std::string pending(c.bytes);
        std::string out = "<";
        decode_pending_bytes(pending, out);
        EXPECT_EQ(out, "<" + std::string(c.text));
        EXPECT_TRUE(pending.empty());
    }
}

} // namespace
} // namespace vorna::content
