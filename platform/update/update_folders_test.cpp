#include "platform/update/update_folders.h"

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

const std::string hex = "0123456789abcdef";

class UpdateFolders : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    testing::ScopedEnv env;
    InstalledApp installed;
    std::filesystem::path data;

    void SetUp() override {
        env.set("TMPDIR", (temp / "tmp").string());
        temp.make_folder("tmp");
        installed = {.path = temp.make_folder("apps/vorna"), .platform = {}};
        data = temp.make_folder("data");
        temp.make_folder("data/update-package");
    }

    core::PendingInstall record(const std::string& digits = hex) const {
        const auto stage = temp / "apps" / (".vorna-update-" + digits);
        return {.version = "1.3.0",
                .build = 43,
                .stage = stage,
                .candidate = stage / "vorna-1.3.0-linux-x64",
                .cache = temp / "tmp" / ("vorna-update-" + digits),
                .install = installed.path,
                .archive = data / "update-package" / (digits + ".pkg")};
    }
};

TEST_F(UpdateFolders, OnlyTheDownloadsOwnFoldersPass) {
    EXPECT_TRUE(is_update_folder_set(record(), installed, data));
    EXPECT_TRUE(is_update_folder_set(record("0123456789ABCDEF"), installed, data)) << "upper-case hex";
    struct Case {
        const char* what;
        std::function<void(core::PendingInstall&)> change;
    };
    testing::TempFolder other;
    std::filesystem::create_directories(other / "data/update-package");
    const Case cases[] = {
        {"15 hex digits", [&](auto& r) { r.stage = temp / "apps" / ".vorna-update-0123456789abcde"; r.candidate = r.stage / "vorna-1.3.0-linux-x64"; }},
        {"a letter past f", [&](auto& r) { r.cache = temp / "tmp" / "vorna-update-0123456789abcdeg"; }},
        {"another data folder", [&](auto& r) { r.archive = other / "data/update-package" / (hex + ".pkg"); }},
        {"another install", [&](auto& r) { r.install = temp / "apps/other"; }},
        {"a foreign candidate", [&](auto& r) { r.candidate = r.stage / "vorna-9.9.9-linux-x64"; }},
        {"cache outside the temporary folder", [&](auto& r) { r.cache = temp / "apps" / ("vorna-update-" + hex); }},
        {"the installer flag on a folder install", [&](auto& r) { r.installer_package = true; }},
    };
    for (const Case& c : cases) {
        core::PendingInstall changed = record();
        c.change(changed);
        EXPECT_FALSE(is_update_folder_set(changed, installed, data)) << c.what;
    }
    std::filesystem::create_directory_symlink(temp / "tmp", record().stage);
    EXPECT_FALSE(is_update_folder_set(record(), installed, data)) << "a link at the stage";
    std::filesystem::remove(record().stage);
    std::filesystem::create_symlink(temp / "elsewhere", record().archive);
    EXPECT_FALSE(is_update_folder_set(record(), installed, data)) << "a link at the archive";

    // A Debian install: no stage, candidate or cache, only the package paths.
    InstalledApp debian = installed;
    debian.debian = true;
    core::PendingInstall package{.version = "1.3.0", .install = installed.path,
                                 .archive = data / "update-package" / ("fedcba9876543210.pkg"), .installer_package = true};
    EXPECT_TRUE(is_update_folder_set(package, debian, data));
    package.installer_package = false;
    EXPECT_FALSE(is_update_folder_set(package, debian, data));
}

TEST_F(UpdateFolders, DiscardRemovesOnlyTheUpdatesOwnFiles) {
    const core::PendingInstall r = record();
    const auto kept = temp.write_file("precious/file", "keep");
    std::filesystem::create_directories(r.candidate / "bin");
    std::filesystem::create_directory_symlink(temp / "precious", r.candidate / "bin/link");
    temp.write_file("tmp/vorna-update-" + hex + "/install.sh", "x");
    temp.write_file("data/update-package/" + hex + ".pkg", "p");
    temp.write_file("data/update-package/" + hex + ".feed", "f");
    temp.write_file("apps/vorna/bin/vorna", "app");
    discard_pending_files(r);
    EXPECT_FALSE(std::filesystem::exists(r.stage));
    EXPECT_FALSE(std::filesystem::exists(r.cache));
    EXPECT_FALSE(std::filesystem::exists(r.archive));
    EXPECT_FALSE(std::filesystem::exists(data / "update-package" / (hex + ".feed")));
    EXPECT_EQ(testing::read_file(kept), "keep") << "a link inside the stage is removed, not followed";
    EXPECT_TRUE(std::filesystem::exists(temp / "apps/vorna/bin/vorna")) << "the install is never touched";

    core::PendingInstall outside = record();
    outside.archive = temp.write_file("downloads/" + hex + ".pkg", "p");
    std::filesystem::create_directories(outside.stage);
    discard_pending_files(outside);
    EXPECT_FALSE(std::filesystem::exists(outside.stage));
    EXPECT_TRUE(std::filesystem::exists(outside.archive)) << "an archive outside update-package is kept";
}

TEST_F(UpdateFolders, AUniqueFolderIsTriedUnderEightNamesAtMost) {
    const auto parent = temp.make_folder("unique");
    temp.make_folder("unique/.vorna-update-" + hex);
    struct Case {
        const char* what;
        std::vector<std::string> names; // one an attempt; the last repeats
        std::string outcome;            // the folder made, or the error's text
        std::size_t attempts;
    };
    const Case cases[] = {
        {"taken twice, then free", {hex, hex, "fedcba9876543210"}, ".vorna-update-fedcba9876543210", 3},
        {"taken every time", {hex}, "임시 폴더를 만들지 못함", 8},
    };
    for (const Case& c : cases) {
        std::size_t attempts = 0;
        const auto made = create_unique_dir(parent, ".vorna-update-", [&] {
            return c.names[std::min(attempts++, c.names.size() - 1)];
        });
        EXPECT_EQ(made ? made->filename().string() : made.error().display_text(), c.outcome) << c.what;
        EXPECT_EQ(attempts, c.attempts) << c.what;
    }
    std::size_t attempts = 0;
    const auto missing = create_unique_dir(temp / "nowhere", "x-", [&] { return ++attempts, hex; });
    EXPECT_TRUE(!missing && missing.error().is_not_found()) << "another error ends it at once";
    EXPECT_EQ(attempts, 1u);
}

TEST_F(UpdateFolders, InstalledAppFromTheExecutableOrTheDevelopmentOverride) {
    const core::UpdatePlatform production{};
    const auto executable = temp.write_file("x/app/bin/vorna-explorer", "");
    EXPECT_EQ(installed_app_for_executable(executable, production), std::nullopt) << "no vorna-build.json";
    temp.write_file("x/app/vorna-build.json", "{}");
    EXPECT_EQ(installed_app_for_executable(executable, production),
              (InstalledApp{.path = temp / "x/app", .platform = production}));
    const auto copied = temp.write_file("x/vorna-explorer", "");
    EXPECT_EQ(installed_app_for_executable(copied, production), std::nullopt) << "outside its app folder";
    const auto foreign = temp.write_file("x/app/bin/other", "");
    EXPECT_EQ(installed_app_for_executable(foreign, production), std::nullopt) << "not one of the app's executables";

    const core::UpdatePlatform development{.channel = 1};
    env.set("VORNA_DEV_UPDATE_INSTALL", " /somewhere/app ");
    EXPECT_EQ(installed_app_record(development), (InstalledApp{.path = " /somewhere/app ", .platform = development}))
        << "taken untrimmed, unchecked";
    const auto own = installed_app_record(production);
    EXPECT_TRUE(!own || own->path != " /somewhere/app ") << "production ignores the override";
    env.set("VORNA_DEV_UPDATE_INSTALL", "   ");
    const auto blank = installed_app_record(development);
    EXPECT_TRUE(!blank || blank->path != "   ");
    EXPECT_FALSE(is_system_package_install(temp / "x/app", false));
}

} // namespace
} // namespace vorna::platform
