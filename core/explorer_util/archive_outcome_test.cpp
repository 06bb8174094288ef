#include "core/explorer_util/archive_outcome.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(ArchiveOutcome, SelectsTheOutputAndRefreshesItsFolder) {
    const ArchiveOutcome done = archive_outcome("/home/u/a.zip", 0, "/fallback");
    EXPECT_EQ(done.select, std::vector<std::string>{"/home/u/a.zip"});
    EXPECT_EQ(done.refresh_folder, "/home/u");
    EXPECT_TRUE(done.warnings.empty());

    const ArchiveOutcome skipped = archive_outcome("/home/u/\xff.zip", 2, "/fallback");
    EXPECT_EQ(skipped.select, std::vector<std::string>{"/home/u/\xEF\xBF\xBD.zip"});
    ASSERT_EQ(skipped.warnings.size(), 1u);
    EXPECT_EQ(skipped.warnings[0].render(UiLanguage::English), "2 unsafe paths or links were skipped.");
    EXPECT_EQ(skipped.warnings[0].render(UiLanguage::Korean), "위험한 경로나 링크 2개는 건너뛰었습니다.");

    EXPECT_EQ(archive_outcome("a.zip", 0, "/fallback").refresh_folder, "/fallback");
    EXPECT_EQ(archive_outcome("/", 0, "/fallback").refresh_folder, "/fallback");
}

// Members left out for too long a name are each named, up to the few the
// result holds, then counted.
TEST(ArchiveOutcome, NamesTooLongAreWarnedByName) {
    ArchiveOutcome outcome = archive_outcome("/d/x", 1, "/d");
    const std::vector<std::string> names = {"a/long", "b\xff"};
    warn_names_too_long(outcome, names, 5);
    ASSERT_EQ(outcome.warnings.size(), 4u);
    EXPECT_EQ(outcome.warnings[1].render(UiLanguage::English), "'a/long' was not extracted because its name is too long.");
    EXPECT_EQ(outcome.warnings[2].render(UiLanguage::Korean), "‘b\uFFFD’은(는) 이름이 너무 길어 풀지 않았습니다.");
    EXPECT_EQ(outcome.warnings[3].render(UiLanguage::English),
              "3 more items were not extracted because their names are too long.");

    ArchiveOutcome all_named = archive_outcome("/d/x", 0, "/d");
    warn_names_too_long(all_named, names, 2);
    EXPECT_EQ(all_named.warnings.size(), 2u);
}

TEST(RevealTarget, ShownFolderOrFirstPath) {
    const std::vector<std::string> paths{"/a/x", "/b/y"};
    EXPECT_EQ(pick_reveal_target("/a", paths), RevealTarget{.kind = RevealTarget::InThisFolder});
    EXPECT_EQ(pick_reveal_target("/b/", paths), RevealTarget{.kind = RevealTarget::InThisFolder});
    EXPECT_EQ(pick_reveal_target("/c", paths), (RevealTarget{RevealTarget::Path, "/a/x"}));
    // Only results directly inside the folder count.
    EXPECT_EQ(pick_reveal_target("/", paths), (RevealTarget{RevealTarget::Path, "/a/x"}));
    EXPECT_EQ(pick_reveal_target(std::nullopt, paths), (RevealTarget{RevealTarget::Path, "/a/x"}));
    EXPECT_EQ(pick_reveal_target("/a", {}), RevealTarget{});
}

} // namespace
} // namespace vorna::core
