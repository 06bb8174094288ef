#include "core/text/os_error_text.h"

#include "core/text/localized_message.h"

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

} // namespace
} // namespace vorna::core
