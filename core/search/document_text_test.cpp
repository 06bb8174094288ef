#include "core/search/document_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

TEST(TextKindOfExtension, ChoosesByExtensionInAnyCase) {
    struct Case {
        std::string_view extension;
        std::optional<TextKind> kind;
    };
    for (const Case& c : {Case{"TXT", TextKind::PlainText}, Case{"sql", TextKind::PlainText},
                          Case{"Html", TextKind::Markup}, Case{"svg", TextKind::Markup},
                          Case{"RTF", TextKind::RichText}, Case{"pdf", TextKind::Pdf},
                          Case{"docx", TextKind::OfficeDocument}, Case{"NUMBERS", TextKind::OfficeDocument},
                          Case{"png", std::nullopt}, Case{"", std::nullopt}, Case{"txt ", std::nullopt}}) {
        EXPECT_EQ(text_kind_of_extension(c.extension), c.kind) << c.extension;
    }
}

class ReadTextDocument : public testing::TempFolderTest {
protected:
    std::optional<std::string> read(std::string_view name, std::string_view bytes) {
        const std::string path = temp.write_file(name, bytes).string();
        return read_text_document(path, base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
    }
};

TEST_F(ReadTextDocument, DecodesByByteOrderMarkAndRefusesBinaryLookingUtf8) {
    const std::string seven_invalid = "a\xFF" "b\xFF" "c\xFF" "d\xFF" "e\xFF" "f\xFF" "g\xFF";
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"plain", "hello", "hello"},
        {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBFhi", "hi"},
        {"UTF-16 LE", std::string("\xFF\xFEh\0i\0", 6), "hi"},
        {"UTF-16 BE with an odd trailing byte", std::string("\xFE\xFF\0h\0i!", 7), "hi"},
        {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"UTF-16 unpaired surrogate", std::string("\xFF\xFE\x00\xD8x\0", 6), "\xEF\xBF\xBDx"},
        // A byte-order mark says the text is UTF-16: no NUL test then.
        {"UTF-16 with a NUL character", std::string("\xFF\xFE\0\0a\0", 6), std::string("\0a", 2)},
        {"UTF-8 with a NUL byte", std::string("a\0b", 3), std::nullopt},
        {"seven invalid bytes", seven_invalid, "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg\uFFFD"},
        {"eight invalid bytes", seven_invalid + "\xFF", std::nullopt},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(read("doc.txt", c.bytes), c.text) << c.name;
}

TEST_F(ReadTextDocument, RemovesMarkupAndDecodesEntitiesOnce) {
    struct Case {
        std::string_view markup;
        std::string_view text;
    };
    for (const Case& c : {
             Case{"a<b>c</b>d", "a c d"},
             Case{"x<script>if (a < b) {}</script>z", "x z"},
             Case{"x<STYLE>p > q {}</Style >z", "x z"},
             Case{"&amp;lt; &#39; &nbsp;&quot;&gt;", "&lt; &#39;  \">"},
             Case{"before<unclosed after", "before "},
             Case{"x<script>never closed", "x "},
             Case{"x<script>closed</script never", "x "},
             Case{"no tags", "no tags"},
         }) {
        EXPECT_EQ(read("page.html", c.markup), c.text) << c.markup;
    }
    // Plain text keeps its angle brackets and entities.
    EXPECT_EQ(read("notes.md", "a<b>&amp;"), "a<b>&amp;");
}

TEST_F(ReadTextDocument, OnlyPlainTextAndMarkupByNameAreRead) {
    for (std::string_view name : {".txt", "notes", "report.pdf", "sheet.docx", "photo.png", "trailing."})
        EXPECT_EQ(read(name, "words"), std::nullopt) << name;
    EXPECT_EQ(read("UPPER.TXT", "words"), "words");
}

TEST_F(ReadTextDocument, ReadsAtMostTheByteLimitAndKeepsAtMostTheCharacterLimit) {
    const std::optional<std::string> ascii = read("big.txt", std::string(300'000, 'a'));
    ASSERT_TRUE(ascii);
    EXPECT_EQ(*ascii, std::string(document_char_limit, 'a'));

    // Three-byte characters: 192,000 bytes are 64,000 characters, so the
    // byte limit is what cuts this one, and a character beyond it is never seen.
    std::string korean;
    for (int i = 0; i < 70'000; ++i) korean += "한";
    const std::optional<std::string> cut = read("big.txt", korean);
    ASSERT_TRUE(cut);
    EXPECT_EQ(base::char_count(*cut), document_char_limit);
    EXPECT_EQ(cut->size(), document_read_limit);
}

TEST_F(ReadTextDocument, ClosesTheFileOnEveryPath) {
    const std::string text = temp.write_file("a.txt", "x").string();
    const std::string picture = temp.write_file("a.png", "x").string();
    for (const std::string& path : {text, picture}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        (void)read_text_document(path, base::UniqueFd(fd));
        struct stat st{};
        EXPECT_EQ(::fstat(fd, &st), -1) << path << ": the descriptor is still open";
    }
    // A descriptor that cannot be read gives no text.
    EXPECT_EQ(read_text_document(text, base::UniqueFd(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY))),
              std::nullopt);
}

} // namespace
} // namespace vorna::core
