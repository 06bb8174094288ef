// New documents and template copies over the real Linux CoreOs in temporary folders.
#include "core/newitems/new_items.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/fs/work_folder.h"
#include "core/newitems/blank_packages.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using vorna::testing::RealCoreOs;
using vorna::testing::read_file;

constexpr UiLanguage all_languages[] = {UiLanguage::Korean,  UiLanguage::English, UiLanguage::Japanese,
                                        UiLanguage::Spanish, UiLanguage::French,  UiLanguage::German};

class NewItemsTest : public vorna::testing::TempFolderTest {
protected:
    std::string folder() const { return temp.path().string(); }
    // Names in the folder; no work folder may be left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            found.push_back(entry.path().filename().string());
            EXPECT_FALSE(is_work_folder_name(found.back())) << "left behind: " << found.back();
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    RealCoreOs os;
};

TEST_F(NewItemsTest, DocumentsGetTheirContentAndTheNextFreeName) {
    auto first = create_new_document(os, UiLanguage::English, folder(), NewDocumentKind::Word);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, (temp / "New Word Document.docx").string());
    auto second = create_new_document(os, UiLanguage::English, folder(), NewDocumentKind::Word);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, (temp / "New Word Document (2).docx").string());
    EXPECT_EQ(read_file(*second), blank_word_package());

    const std::pair<NewDocumentKind, std::string_view> packages[] = {
        {NewDocumentKind::Word, blank_word_package()},
        {NewDocumentKind::Excel, blank_workbook_package()},
        {NewDocumentKind::PowerPoint, blank_presentation_package()},
    };
    for (auto [kind, bytes] : packages) {
        auto made = create_new_document(os, UiLanguage::Korean, folder(), kind);
        ASSERT_TRUE(made) << made.error();
        EXPECT_EQ(read_file(*made), bytes);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"New Word Document (2).docx", "New Word Document.docx",
                                                 "새 Excel 통합 문서.xlsx", "새 PowerPoint 프레젠테이션.pptx",
                                                 "새 Word 문서.docx"}));
}

// Each window names a new document in its own language; a second one of the
// same name is numbered the same way in every language.
TEST_F(NewItemsTest, PlainDocumentsAreEmptyAndNamedInTheWindowsLanguage) {
    struct Case {
        NewDocumentKind kind;
        std::string_view names[ui_language_count]; // in the order of the languages
    };
    const Case cases[] = {
        {NewDocumentKind::Text,
         {"새 텍스트 문서.txt", "New Text Document.txt", "新規テキスト書類.txt", "Nuevo documento de texto.txt",
          "Nouveau document texte.txt", "Neues Textdokument.txt"}},
        {NewDocumentKind::Markdown,
         {"새 Markdown 문서.md", "New Markdown Document.md", "新規Markdown書類.md", "Nuevo documento Markdown.md",
          "Nouveau document Markdown.md", "Neues Markdown-Dokument.md"}},
        {NewDocumentKind::Csv,
         {"새 CSV 문서.csv", "New CSV Document.csv", "新規CSV書類.csv", "Nuevo documento CSV.csv",
          "Nouveau document CSV.csv", "Neues CSV-Dokument.csv"}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < std::size(all_languages); ++i) {
            const std::string name(c.names[i]);
            const std::size_t dot = name.rfind('.');
            const std::string numbered = name.substr(0, dot) + " (2)" + name.substr(dot);
            for (const std::string& expected : {name, numbered}) {
                auto made = create_new_document(os, all_languages[i], folder(), c.kind);
                ASSERT_TRUE(made) << made.error();
                EXPECT_EQ(*made, (temp / expected).string());
                EXPECT_EQ(fs::file_size(*made), 0u);
            }
        }
    }
    EXPECT_EQ(names().size(), 36u);
}

TEST_F(NewItemsTest, TemplatesAreCopiedByteForByteUnderTheirOwnName) {
    std::string content;
    for (int i = 0; i < 40000; ++i) content += static_cast<char>(i * 31 % 256);
    const auto templates = temp.make_folder("templates");
    const auto report = temp.write_file("templates/report.docx", content);
    ::chmod(report.c_str(), 0500);
    const auto target = temp.make_folder("target");
    temp.write_file("target/report.docx", "already here");

    auto copied = create_new_item_file(os, UiLanguage::English, target.string(), report.string());
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(*copied, (target / "report (2).docx").string());
    EXPECT_EQ(read_file(*copied), content);
    EXPECT_EQ(read_file(target / "report.docx"), "already here");
    // Only the bytes: the copy has the permissions of a new file.
    struct stat st{};
    ASSERT_EQ(::stat(copied->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0200, 0200u);

    // A link to a file is followed; the copy takes the link's own name.
    fs::create_symlink(report, templates / "linked.txt");
    auto through_link = create_new_item_file(os, UiLanguage::English, target.string(), (templates / "linked.txt").string());
    ASSERT_TRUE(through_link) << through_link.error();
    EXPECT_EQ(*through_link, (target / "linked.txt").string());
    EXPECT_FALSE(fs::is_symlink(*through_link));
    EXPECT_EQ(read_file(*through_link), content);

    auto empty = create_new_item_file(os, UiLanguage::English, target.string(),
                                      temp.write_file("templates/empty", "").string());
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(fs::file_size(*empty), 0u);
}

TEST_F(NewItemsTest, TemplateErrorsInTheUserLanguage) {
    const auto target = temp.make_folder("target");
    const auto subfolder = temp.make_folder("a folder");
    struct Case {
        std::string template_path;
        UiLanguage language;
        std::string text;
    };
    const Case cases[] = {
        {subfolder.string(), UiLanguage::English, "Only files can be used as templates."},
        {subfolder.string(), UiLanguage::German, "Nur Dateien können als Vorlage verwendet werden."},
        {subfolder.string() + "/..", UiLanguage::Japanese, "テンプレートに使用できるのはファイルだけです。"},
        {(temp / "missing.txt").string(), UiLanguage::French, "Le dossier est introuvable."},
        {"/", UiLanguage::Korean, "파일만 템플릿으로 쓸 수 있습니다."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(create_new_item_file(os, c.language, target.string(), c.template_path).error(), c.text) << c.template_path;
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(NewItemsTest, FolderErrorsLeaveNothingBehind) {
    const auto gone = temp / "removed meanwhile";
    EXPECT_EQ(create_new_document(os, UiLanguage::English, gone.string(), NewDocumentKind::Text).error(),
              "The folder could not be found.");
    const auto file = temp.write_file("plain.txt", "x");
    EXPECT_EQ(create_new_item_file(os, UiLanguage::Spanish, gone.string(), file.string()).error(),
              "No se encontró la carpeta.");

    if (::geteuid() != 0) { // root writes anywhere
        const auto locked = temp.make_folder("locked");
        ::chmod(locked.c_str(), 0500);
        EXPECT_EQ(create_new_document(os, UiLanguage::English, locked.string(), NewDocumentKind::Word).error(),
                  "You do not have permission to create items in this folder.");
        ::chmod(locked.c_str(), 0700);
        EXPECT_TRUE(fs::is_empty(locked));
    }
    // A file where the folder should be is the system's own description.
    auto not_folder = create_new_document(os, UiLanguage::English, file.string(), NewDocumentKind::Text);
    ASSERT_FALSE(not_folder);
    EXPECT_EQ(not_folder.error(), FsError::os(ENOTDIR).display_text());
    EXPECT_EQ(names(), (std::vector<std::string>{"plain.txt"}));
}

TEST(CreateErrorTextTest, NamesMissingFoldersAndRefusedPermissionsElseTheSystemText) {
    EXPECT_EQ(create_error_text(UiLanguage::Korean, FsError::os(ENOENT)), "폴더를 찾을 수 없습니다.");
    EXPECT_EQ(create_error_text(UiLanguage::German, FsError::os(EACCES)),
              "Sie haben keine Berechtigung, in diesem Ordner etwas zu erstellen.");
    EXPECT_EQ(create_error_text(UiLanguage::English, FsError::os(EPERM)),
              "You do not have permission to create items in this folder.");
    EXPECT_EQ(create_error_text(UiLanguage::English, FsError::os(ENOSPC)), FsError::os(ENOSPC).display_text());
    EXPECT_EQ(create_error_text(UiLanguage::English, FsError::with_message(ErrorKind::Other, "x")), "x");
}

} // namespace
} // namespace vorna::core
