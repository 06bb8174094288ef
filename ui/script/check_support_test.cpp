#include "ui/script/check_support.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

TEST(CheckSupport, KeepsOnlyEmptyAndAbsolutePathsInOrder) {
    const std::vector<std::string> given = {"/home/a", "",  "notes", "C:", "\\\\server\\share",
                                            "\\one",   "c", "z:\\x", "1:"};
    EXPECT_EQ(keep_absolute_paths(given),
              (std::vector<std::string>{"/home/a", "", "C:", "\\\\server\\share", "z:\\x"}));
}

TEST(CheckSupport, SeparatorsBecomeForwardSlashesAndTrailingOnesGo) {
    struct Case {
        std::string_view text, forward, normalized;
    };
    const Case cases[] = {
        {"/", "/", ""}, {"a\\b/", "a/b/", "a/b"}, {"\\\\\\", "///", ""}, {"C:\\data\\", "C:/data/", "C:/data"},
        {"", "", ""},   {"/x/y", "/x/y", "/x/y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forward_slashes(c.text), c.forward) << c.text;
        EXPECT_EQ(normalize_separators(c.text), c.normalized) << c.text;
    }
}

TEST(CheckSupport, APathCountsAsInsideTheScenarioFolderAsThePathGuardSeesIt) {
    testing::TempFolder run;
    const std::string root = (run / "scenario").string();
    run.make_folder("scenario/a");
    run.make_folder("elsewhere");
    std::filesystem::create_directory_symlink(run / "elsewhere", run / "scenario/out");
    EXPECT_TRUE(inside_scenario_folder(root + "/a", root));
    EXPECT_TRUE(inside_scenario_folder(root + "/not-yet/\xff\xfe.txt", root))
        << "invalid bytes are replaced, not refused";
    EXPECT_FALSE(inside_scenario_folder(root + "/../elsewhere", root));
    EXPECT_FALSE(inside_scenario_folder(root + "/out/x", root)) << "a link leading out is outside";
}

TEST(CheckSupport, FailureTextsJoinTheirContextAndError) {
    EXPECT_EQ(format_with_error("색인", "읽기 거부"), "색인: 읽기 거부");
    const base::OsError denied = base::OsError::with_message(base::ErrorKind::PermissionDenied, "denied");
    EXPECT_EQ(format_with_error("index", denied), "index: denied");
    EXPECT_EQ(clipboard_read_error("denied"), "시스템 클립보드를 읽지 못했습니다: denied");
    EXPECT_EQ(not_set_message("VORNA_TEST_SHARE"), "VORNA_TEST_SHARE가 설정되어 있지 않습니다");
    EXPECT_EQ(missing_color_message(), "color가 없습니다");
}

} // namespace
} // namespace vorna::ui
