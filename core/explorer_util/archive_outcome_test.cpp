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
    EXPECT_FALSE(done.warning);

    const ArchiveOutcome skipped = archive_outcome("/home/u/\xff.zip", 2, "/fallback");
    EXPECT_EQ(skipped.select, std::vector<std::string>{"/home/u/\xEF\xBF\xBD.zip"});
    ASSERT_TRUE(skipped.warning);
    EXPECT_EQ(skipped.warning->render(UiLanguage::English), "2 unsafe paths or links were skipped.");
    EXPECT_EQ(skipped.warning->render(UiLanguage::Korean), "위험한 경로나 링크 2개는 건너뛰었습니다.");

    EXPECT_EQ(archive_outcome("a.zip", 0, "/fallback").refresh_folder, "/fallback");
    EXPECT_EQ(archive_outcome("/", 0, "/fallback").refresh_folder, "/fallback");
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
