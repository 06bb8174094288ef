#include "core/text/os_error_text.h"

#include "core/text/localized_message.h"
#include "core/text/text_ids.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace vorna::core {
namespace {

using enum UiLanguage;

std::string os_text(int code) { return os_error_description(std::error_code(code, std::generic_category())); }

TEST(OsErrorText, ACommonFailureReadsInTheWindowsLanguageWithTheSystemsTextAfterIt) {
    const std::string detail = "a.txt: " + os_text(ENOSPC);
    EXPECT_EQ(with_os_errors_in_language(German, detail),
              "a.txt: Es ist nicht genug freier Speicher vorhanden. (No space left on device, os error 28)");
    EXPECT_EQ(with_os_errors_in_language(Korean, detail),
              "a.txt: 공간이 부족합니다. (No space left on device, os error 28)");
    EXPECT_EQ(with_os_errors_in_language(French, os_text(EACCES) + " / " + os_text(EROFS)),
              "Vous n'avez pas l'autorisation. (Permission denied, os error 13) / Le stockage est en lecture seule. "
              "(Read-only file system, os error 30)");
}

TEST(OsErrorText, OtherTextsStayAsTheyAre) {
    for (const std::string& text : {os_text(EBADF), std::string("(os error 28)"), std::string("x (os error 28"),
                                   std::string("Something else (os error 28)"), std::string("")}) {
        EXPECT_EQ(with_os_errors_in_language(Spanish, text), text);
    }
}

// A failure of the program's own keeps its Korean text for logs and reads in
// the window's language, its placeholders and the failures it names inside
// it included; as a placeholder of a message it renders in that language too.
TEST(OsErrorText, AFailureWithACatalogRowReadsInTheWindowsLanguage) {
    const base::OsError inner = text_error(base::ErrorKind::AlreadyExists, text::target_exists);
    const base::OsError failed = text_error(base::ErrorKind::AlreadyExists, text::rename_and_rollback_failed,
                                            {{"path", "/d/.a.tmp"}}, {{"error", inner}, {"reason", base::OsError::os(EACCES)}});
    EXPECT_EQ(failed.message, "이름을 바꾸지 못했고 원래 이름으로 되돌리지도 못했습니다. 원본은 /d/.a.tmp에 남아 있습니다. "
                              "이름 변경 오류: 대상이 이미 있습니다. / 되돌리기 오류: Permission denied (os error 13)");
    EXPECT_EQ(error_text(English, failed),
              "The item could not be renamed, nor given back its original name. The original remains at /d/.a.tmp. "
              "Rename error: The target already exists. / Undo error: You do not have permission. (Permission denied, "
              "os error 13)");
    EXPECT_EQ(error_text(French, base::OsError::with_message(base::ErrorKind::Other, "libfoo: bad header")),
              "libfoo: bad header");
    const LocalizedMessage issue = LocalizedMessage(text::failure_at_trash_place).with_failure("error", inner).with_arg("place", "/t/a");
    EXPECT_EQ(issue.render(German), "Das Ziel ist bereits vorhanden. Ort im Papierkorb: /t/a");
    EXPECT_EQ(issue.render(Korean), "대상이 이미 있습니다. 휴지통 안 위치: /t/a");
}

// A failure that carries only its kind, or a name refused where it stands,
// reads as a sentence of the window's language, never as the kind's English
// description or the Korean text logs keep.
TEST(OsErrorText, ABareKindAndAnInvalidNameReadInTheWindowsLanguage) {
    const base::OsError invalid = invalid_name_error("a/b");
    EXPECT_EQ(invalid.message, "올바르지 않은 이름: a/b");
    EXPECT_EQ(invalid.kind, base::ErrorKind::InvalidInput);
    const struct {
        base::OsError error;
        UiLanguage language;
        std::string_view text;
    } cases[] = {
        {invalid, English, "Invalid name: a/b"},
        {invalid, German, "Ungültiger Name: a/b"},
        {invalid, French, "Nom non valide : a/b"},
        {base::OsError::bare(base::ErrorKind::Unsupported), German, "Dieser Speicher unterstützt den Vorgang nicht."},
        {base::OsError::bare(base::ErrorKind::NotADirectory), French, "Ce n'est pas un dossier."},
        {base::OsError::bare(base::ErrorKind::Other), Japanese, "エラーが発生しました。"},
        {base::OsError::bare(base::ErrorKind::PermissionDenied), Korean, "권한이 없습니다."},
    };
    for (const auto& c : cases) EXPECT_EQ(error_text(c.language, c.error), c.text) << c.error.display_text();
    for (int kind = 0; kind <= static_cast<int>(base::ErrorKind::Other); ++kind) {
        const auto bare = base::OsError::bare(static_cast<base::ErrorKind>(kind));
        for (UiLanguage language : {English, Japanese, Spanish, French, German}) {
            const std::string text = error_text(language, bare);
            EXPECT_NE(text, bare.display_text()) << kind;
            EXPECT_NE(text, error_text(Korean, bare)) << kind;
        }
    }
}

} // namespace
} // namespace vorna::core
