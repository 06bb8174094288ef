// Starting the program's content service over a real data folder: an index
// that cannot be opened leaves the progress Failed and no service, and the
// next start tries again.
#include "ui/shell/content_indexing.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core_os/linux_core_os.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

TEST(ContentIndexingStart, AnIndexThatCannotBeOpenedFailsUntilAStartSucceeds) {
    testing::TempFolder temp;
    const fs::path data = temp.path() / "data";
    const std::string folder = (temp.path() / "docs").string();
    fs::create_directories(folder);
    temp.write_file("data/explorer/index-settings.json", "{\"folders\": [\"" + folder + "\"]}");
    // The index's own folder is taken by a file.
    temp.write_file("data/explorer/content-index", "not a folder");
    static const platform::LinuxCoreOs os;
    const auto disk = std::make_shared<core::DiskFileSystem>(os);

    ContentIndexing indexing;
    EXPECT_EQ(indexing.index_progress(), content::IndexProgress{content::index_progress::None{}});
    indexing.start(data, disk);
    EXPECT_FALSE(indexing.running());
    const content::IndexProgress progress = indexing.index_progress();
    ASSERT_TRUE(std::holds_alternative<content::index_progress::Failed>(progress));
    EXPECT_FALSE(std::get<content::index_progress::Failed>(progress).message.empty());

    fs::remove(data / "explorer" / "content-index");
    indexing.start(data, disk);
    EXPECT_TRUE(indexing.running());
    // A successful start leaves the progress to the service's events.
    EXPECT_TRUE(std::holds_alternative<content::index_progress::Failed>(indexing.index_progress()));
    indexing.stop();
    EXPECT_FALSE(indexing.running());
}

} // namespace
} // namespace vorna::ui
