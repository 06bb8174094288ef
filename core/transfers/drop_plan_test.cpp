#include "core/transfers/drop_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/path/path.h"
#include "test_support/temp_folder.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

using vorna::testing::TempFolder;

class DropPlanTest : public ::testing::Test {
  protected:
    TempFolder temp;
    vorna::testing::RealCoreOs os;
    vorna::testing::HookedFileSystem fs{os};
    std::filesystem::path source = temp.make_folder("source");
    std::filesystem::path target = temp.make_folder("target");

    void SetUp() override {
        temp.write_file("source/a.txt", "a");
        temp.write_file("source/b.txt", "b");
    }
    std::string at(const char* name) const { return (source / name).string(); }
};

TEST_F(DropPlanTest, LeavesOutWhatIsThereOrWouldGoIntoItselfAndNumbersTakenNames) {
    temp.make_folder("source/folder/sub");
    std::filesystem::create_symlink(temp.path() / "nowhere", target / "a.txt");

    DropPlan same_folder = plan_drop(fs, std::vector<std::string>{at("a.txt")}, source.string(), false);
    EXPECT_TRUE(same_folder.moves.items.empty() && same_folder.copies.items.empty()) << "already there";

    DropPlan copied = plan_drop(fs, std::vector<std::string>{at("a.txt"), at("a.txt")}, source.string(), true);
    EXPECT_EQ(copied.copies.names, (std::vector<std::string>{"a (2).txt", "a (3).txt"}));

    DropPlan into =
        plan_drop(fs, std::vector<std::string>{at("folder"), at("b.txt")}, (source / "folder/sub").string(), false);
    EXPECT_EQ(into.moves.items, std::vector<std::string>{at("b.txt")}) << "a folder never goes into itself";
    EXPECT_EQ(into.moves.kind, OperationKind::Move);
    ASSERT_EQ(into.moves.statuses.size(), 1u) << "the status read in planning goes on to the queue";
    EXPECT_TRUE(into.moves.statuses[0].fingerprint);

    DropPlan dangling = plan_drop(fs, std::vector<std::string>{at("a.txt")}, target.string(), false);
    EXPECT_EQ(dangling.moves.names, std::vector<std::string>{"a (2).txt"}) << "a dangling link's name is taken";
}

TEST_F(DropPlanTest, AnItemWhoseDeviceCannotBeReadIsCopiedNotMoved) {
    DropPlan plan = plan_drop(fs, std::vector<std::string>{"no/such/place.txt"}, target.string(), false);
    EXPECT_TRUE(plan.moves.items.empty());
    EXPECT_EQ(plan.copies.items, std::vector<std::string>{"no/such/place.txt"})
        << "planned as a copy, so a failed probe can never remove an original";
}

// The destination's names come from one listing, or from a status read per
// name where the folder holds too many entries for the drop: both plan alike.
TEST_F(DropPlanTest, TakenNamesAreNumberedWhetherTheDestinationIsListedOrReadNameByName) {
    temp.write_file("elsewhere/a.txt", "2");
    for (const std::size_t fillers : {std::size_t{0}, std::size_t{200}}) {
        const std::string folder = "to " + std::to_string(fillers);
        const std::filesystem::path to = temp.make_folder(folder);
        temp.write_file(folder + "/a.txt", "there");
        for (std::size_t i = 0; i < fillers; ++i)
            temp.write_file(folder + "/f" + std::to_string(i), "");
        const DropPlan plan = plan_drop(
            fs, std::vector<std::string>{at("a.txt"), (temp.path() / "elsewhere/a.txt").string(), at("b.txt")},
            to.string(), true);
        EXPECT_EQ(plan.copies.names, (std::vector<std::string>{"a (2).txt", "a (3).txt", "b.txt"})) << fillers;
    }
}

// A move hands the status read in planning on to the queue; each item must
// get its own item's, or the transfer finds the item changed and refuses it.
TEST_F(DropPlanTest, AMixedDropGivesEachItemItsOwnStatusAndALinkTheDeviceOfWhatItLeadsTo) {
    const auto elsewhere = vorna::testing::temp_folder_on_another_device(temp.path());
    if (!elsewhere) GTEST_SKIP() << "no second file system";
    const std::filesystem::path far = elsewhere->path();
    std::ofstream(far / "far.txt") << "far away";
    std::filesystem::create_directory(far / "folder");
    std::filesystem::create_directory_symlink(far / "folder", source / "link");
    const DropPlan plan =
        plan_drop(fs, std::vector<std::string>{(far / "far.txt").string(), at("a.txt"), at("link"), at("b.txt")},
                  target.string(), false);
    EXPECT_EQ(plan.moves.items, (std::vector<std::string>{at("a.txt"), at("b.txt")}));
    EXPECT_EQ(plan.copies.items, (std::vector<std::string>{(far / "far.txt").string(), at("link")}));
    ASSERT_EQ(plan.moves.statuses.size(), 2u);
    EXPECT_EQ(plan.moves.statuses[0].fingerprint, fs.fingerprint(at("a.txt")).value());
    EXPECT_EQ(plan.moves.statuses[1].fingerprint, fs.fingerprint(at("b.txt")).value());
    ASSERT_EQ(plan.copies.statuses.size(), 2u);
    EXPECT_EQ(plan.copies.statuses[0].fingerprint, fs.fingerprint((far / "far.txt").string()).value());
}

} // namespace
} // namespace vorna::core
