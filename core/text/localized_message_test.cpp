#include "core/text/localized_message.h"

#include "core/text/ui_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

namespace vorna::core {
namespace {

using enum UiLanguage;

TEST(LocalizedMessage, RendersTheCatalogTextInEachLanguage) {
    const LocalizedMessage plain(344);
    EXPECT_EQ(plain.render(Korean), "선택한 항목을 찾을 수 없습니다.");
    EXPECT_EQ(plain.render(English), "The selected item could not be found.");

    const LocalizedMessage named = LocalizedMessage(345).with_arg("name", "보고서.pdf");
    EXPECT_EQ(named.render(Korean), "‘보고서.pdf’이(가) 찾은 뒤에 바뀌었습니다. 목록을 다시 불러오십시오.");
    EXPECT_EQ(named.render(English), "'보고서.pdf' changed after it was found. Reload the list.");
    for (std::uint8_t language = 0; language < ui_language_count; ++language) {
        const std::string text = named.render(UiLanguage{language});
        EXPECT_NE(text.find("보고서.pdf"), std::string::npos) << text;
        EXPECT_EQ(text.find("{name}"), std::string::npos) << text;
        EXPECT_EQ(plain.render(UiLanguage{language}), ui_text(UiLanguage{language}, 344));
    }
}

TEST(LocalizedMessage, BuildersAppendArgumentsInOrder) {
    const LocalizedMessage base(216);
    const LocalizedMessage message = base.with_n(0)
                                         .with_n(1234567)
                                         .with_number("total", 18446744073709551615ull)
                                         .with_warning("careful")
                                         .with_display("target", "/tmp/bad\xFFname\u202Efdp.exe")
                                         .with_error(std::error_code(ENOENT, std::system_category()));
    EXPECT_TRUE(base.args.empty()) << "building from an lvalue leaves it unchanged";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"n", "0"},
        {"n", "1234567"},
        {"total", "18446744073709551615"},
        {"warning", "careful"},
        // A name shows as the window shows names: a direction override acts no more.
        {"target", "/tmp/bad\uFFFDname\\u{202e}fdp.exe"},
        {"error", "No such file or directory (os error 2)"},
    };
    EXPECT_EQ(message.args, expected);
    // The first "n" wins; rendering twice in two languages keeps the message intact.
    EXPECT_EQ(message.render(Korean), "항목 0개를 ‘/tmp/bad\uFFFDname\\u{202e}fdp.exe’(으)로 이동하는 중");
    EXPECT_EQ(message.render(English), "Moving 0 items to '/tmp/bad\uFFFDname\\u{202e}fdp.exe'");
    EXPECT_EQ(message.args, expected);
}

TEST(LocalizedMessage, MissingAndExtraArgumentsAreHarmless) {
    EXPECT_EQ(LocalizedMessage(345).render(English), "'{name}' changed after it was found. Reload the list.");
    EXPECT_EQ(LocalizedMessage(344).with_arg("name", "x").render(English), "The selected item could not be found.");
}

TEST(OsErrorDescription, NamesTheNumberForSystemErrors) {
    EXPECT_EQ(os_error_description(std::error_code(EACCES, std::generic_category())),
              "Permission denied (os error 13)");
    EXPECT_EQ(os_error_description(std::make_error_code(std::future_errc::no_state)),
              std::make_error_code(std::future_errc::no_state).message());
}

} // namespace
} // namespace vorna::core
