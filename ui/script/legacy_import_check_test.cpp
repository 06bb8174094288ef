// The "legacy_import" step over an earlier application's profile imported
// into the window's data folder: a matching import, the step's own
// expectations, and imports that no longer match their source.
#include "ui/script/legacy_import_check.h"

#include <gtest/gtest.h>

#include "platform/legacy/legacy_import.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

class LegacyImportStep : public script_testing::ScriptViewTest {
  protected:
    std::string favorite = temp.make_folder("projects").string();
    ui::testing::ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ui::testing::ScopedEnv source{"VORNA_LEGACY_SOURCE", (temp / "earlier").string()};

    void SetUp() override {
        temp.write_file("earlier/native-quick-links.json", R"([{"Id": "1", "Name": "Docs", "Target": "/docs"}])");
        temp.write_file("earlier/sidebar-favorites.json", "[\"" + favorite + "\"]");
    }
    void import() {
        platform::run_legacy_import(temp / "data", platform::LegacyImportEnvironment::from_process(),
                                    [](std::string_view) {});
    }
};

TEST_F(LegacyImportStep, WithoutAFinishedImportTheStepSaysSo) {
    open();
    EXPECT_EQ(run(R"({"op": "legacy_import"})"), StepOutcome::failed("이전 완료 보고가 없습니다 "));
}

TEST_F(LegacyImportStep, AMatchingImportPassesAndTheStepsExpectationsAreChecked) {
    import();
    open();
    const StepOutcome passed = run(R"({"op": "legacy_import"})");
    ASSERT_TRUE(passed.ok()) << passed.text;
    EXPECT_TRUE(passed.text.find(" 항목 확인, legacy import from Windows ") != std::string::npos) << passed.text;
    // The earlier shortcuts came over as a profile of their own.
    EXPECT_EQ(run(R"({"op": "legacy_import", "items": ["quickLinks", "favorites"], "favorites": [")" + favorite +
                  R"("], "profile": "\"custom\""})"),
              passed);
    const struct {
        std::string step;
        std::string failure;
    } failing[] = {
        {R"({"op": "legacy_import", "items": ["quicklinks"]})", "모르는 항목 quicklinks"},
        {R"({"op": "legacy_import", "items": ["history"]})", "history 상태 absent"},
        {R"({"op": "legacy_import", "favorites": ["$ROOT"]})",
         "사이드바 즐겨찾기에 " + root + "이 없습니다: [\"" + favorite + "\"]"},
        {R"({"op": "legacy_import", "profile": "mac"})", "단축키 프로필 \"custom\" != mac"},
    };
    for (const auto& f : failing) EXPECT_EQ(run(f.step), StepOutcome::failed(f.failure)) << f.step;
}

TEST_F(LegacyImportStep, AnImportThatNoLongerMatchesItsSourceFails) {
    import();
    open();
    // An item gone from its store, and a favourite changed in the source.
    temp.write_file("data/quicklinks.json", "[]");
    temp.write_file("earlier/sidebar-favorites.json", "[\"" + (temp / "other").string() + "\"]");
    EXPECT_EQ(run(R"({"op": "legacy_import", "items": ["nope"]})"),
              StepOutcome::failed("원본과 다른 항목 [\"quickLinks: 0 links\", \"favorites: " + favorite + "\"]"))
        << "the source is compared first";
    {
        ui::testing::ScopedEnv gone{"VORNA_LEGACY_SOURCE", (temp / "none").string()};
        EXPECT_EQ(run(R"({"op": "legacy_import"})"), StepOutcome::failed("원본(VORNA_LEGACY_SOURCE)을 읽을 수 없습니다"));
    }
}

} // namespace
} // namespace vorna::ui
