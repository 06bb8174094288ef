#include "platform/update/update_harness.h"

#include <gtest/gtest.h>

#include "core/update/update_records.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

// A reset in a run that is not isolated shares the data folder with the
// user: the user's own pending install stays, the fixture's goes.
TEST(UpdateHarness, AResetRemovesOnlyThePendingInstallOfItsOwnTestInstallation) {
    testing::TempFolder temp;
    const fs::path root = temp.make_folder("root"), data = temp.make_folder("data");
    const fs::path apps = update_harness_folders(root).apps;
    const struct {
        fs::path install;
        bool removed;
    } cases[] = {{temp / "home/apps/vorna", false}, {apps / "vorna-dev", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.install.string());
        fs::create_directories(apps);
        const core::PendingInstall pending{.version = "2.0.0",
                                           .build = 43,
                                           .install = c.install,
                                           .archive = data / "update-package/0123456789abcdef.pkg"};
        ASSERT_TRUE(core::save_pending_install(pending, data));
        remove_update_harness(root, data);
        EXPECT_FALSE(fs::exists(update_harness_folders(root).update));
        EXPECT_EQ(core::load_pending_install(data).has_value(), !c.removed);
    }
}

} // namespace
} // namespace vorna::platform
