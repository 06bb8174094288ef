#include "core/batch_rename/rename_outcome.h"

#include <gtest/gtest.h>

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::core {
namespace {

using S = RenameStatus;

TEST(RenameOutcomeRender, EachOutcomeHasItsText) {
    struct Case {
        RenameOutcome outcome;
        UiLanguage language;
        std::string expected;
    };
    const Case cases[] = {
        {RenameOutcome::invalid({S::Usable, S::Unusable, S::InUse}), UiLanguage::English, "This name cannot be used."},
        {RenameOutcome::invalid({S::Usable, S::InUse, S::Unusable}), UiLanguage::Korean, "이미 사용 중인 이름입니다."},
        {RenameOutcome::invalid({S::Usable}), UiLanguage::German, "Überprüfen Sie den Namen."},
        {RenameOutcome::invalid({}), UiLanguage::English, "Check the name."},
        {RenameOutcome::nested_items(), UiLanguage::Spanish,
         "No se puede cambiar el nombre de una carpeta y de los elementos que contiene al mismo tiempo."},
        {RenameOutcome::changed("/d/a"), UiLanguage::English, "The item changed, so the rename cannot be undone.\n/d/a"},
        {RenameOutcome::in_use("/d/{n}"), UiLanguage::Japanese, "この名前はすでに使われています。\n/d/{n}"},
        {RenameOutcome::failed("boom", {"/d/x", "/d/y"}), UiLanguage::French,
         "boom\nÉlément non remis à son emplacement d'origine : /d/x\n"
         "Élément non remis à son emplacement d'origine : /d/y"},
        {RenameOutcome::failed("boom"), UiLanguage::English, "boom"},
        // A failure of the file system reads in the window's language.
        {RenameOutcome::failed(text_error(base::ErrorKind::AlreadyExists, text::target_exists)), UiLanguage::German,
         "Das Ziel ist bereits vorhanden."},
        // The paths show as the window shows names: a line feed or an override acts no more.
        {RenameOutcome::changed("/d/a\nb"), UiLanguage::English, "The item changed, so the rename cannot be undone.\n/d/a\\nb"},
        {RenameOutcome::failed("boom", {"/d/x\u202Egpj.exe"}), UiLanguage::English,
         "boom\nItem not restored to its original location: /d/x\\u{202e}gpj.exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.outcome.render(c.language), c.expected);
}

} // namespace
} // namespace vorna::core
