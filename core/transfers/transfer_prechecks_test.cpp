#include "core/transfers/transfer_prechecks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/temp_folder.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

using vorna::testing::TempFolder;

TEST(TransferPrechecks, TakenNamesAreAskedAboutExceptForItemsAlreadyInTheDestination) {
    TempFolder temp;
    vorna::testing::RealCoreOs os;
    vorna::testing::HookedFileSystem fs(os);
    temp.write_file("from/a.txt", "a");
    temp.write_file("from/b.txt", "b");
    temp.write_file("from/c.txt", "c");
    temp.write_file("to/a.txt", "theirs");
    temp.write_file("to/here.txt", "here");
    std::filesystem::create_symlink(temp.path() / "nowhere", temp.path() / "to/c.txt");
    const std::string to = (temp.path() / "to").string();
    const std::vector<std::string> items{(temp.path() / "from/a.txt").string(), (temp.path() / "from/b.txt").string(),
                                         (temp.path() / "from/c.txt").string(), to + "/here.txt"};
    EXPECT_EQ(clashing_items(fs, items, to), (std::vector<std::string>{items[0], items[2]}))
        << "a dangling link takes its name; an item already there is never a clash";
}

TEST(TransferPrechecks, PastedPathsLeadSomewhereThroughLinksOnly) {
    TempFolder temp;
    vorna::testing::RealCoreOs os;
    vorna::testing::HookedFileSystem fs(os);
    const std::string file = temp.write_file("file", "x").string();
    const std::string folder = temp.make_folder("folder").string();
    const std::string good_link = (temp.path() / "good").string();
    const std::string dangling = (temp.path() / "dangling").string();
    std::filesystem::create_symlink(file, good_link);
    std::filesystem::create_symlink(temp.path() / "nowhere", dangling);
    const std::string gone = (temp.path() / "gone").string();
    EXPECT_EQ(paths_leading_somewhere(fs, {file, dangling, folder, gone, good_link}),
              (std::vector<std::string>{file, folder, good_link}));
}

} // namespace
} // namespace vorna::core
