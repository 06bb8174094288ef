#include "core/app/dev_build.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(DevBuild, DecidedFromWhereTheExecutableLies) {
    struct Case {
        std::string_view executable;
        std::optional<std::string_view> home;
        bool dev;
    };
    const Case cases[] = {
        {"/opt/vorna-dev/bin/vorna", std::nullopt, true}, // the folder name wins over the /opt root
        {"/opt/vorna/bin/vorna", std::nullopt, false},
        {"/usr/lib/VORNA-DEV/vorna", std::nullopt, true},
        {"/usr/lib/Vorna-Dev/vorna", std::nullopt, true},
        {"/usr/lib/vorna-devel/vorna", std::nullopt, false}, // eleven bytes: not the folder name
        {"/usr/lib/xvorna-dev/vorna", std::nullopt, false},
        {"/home/me/.local/bin/vorna", "/home/me", false},
        {"/home/me/.local/bin/vorna", "/home/me/", false},
        {"/home/me/.local/bin/vorna", std::nullopt, true},
        {"/home/me/.local/bin/vorna", "/home/other", true},
        {"/home/me/.localx/bin/vorna", "/home/me", true},
        {"/home/me/src/vorna/build/vorna", "/home/me", true},
        {"/usr/bin/vorna", std::nullopt, false},
        {"/usrlocal/bin/vorna", std::nullopt, true}, // roots match whole components, not text
        {"/snap/vorna/12/vorna", std::nullopt, false},
        {"/var/lib/flatpak/app/vorna", std::nullopt, false},
        {"/var/lib/flatpakx/vorna", std::nullopt, true},
        {"/var/lib/vorna", std::nullopt, true},
        {"/nix/store/abc-vorna/bin/vorna", std::nullopt, false},
        {"/nix/vorna", std::nullopt, true},
        {"/tmp/vorna", std::nullopt, true},
        {"relative/usr/vorna", std::nullopt, true},
    };
    for (const Case& c : cases) {
        std::optional<std::filesystem::path> home;
        if (c.home) home.emplace(*c.home);
        EXPECT_EQ(is_dev_build(c.executable, home), c.dev) << c.executable << " home " << c.home.value_or("none");
    }
    EXPECT_TRUE(in_installed_location("/usr", std::nullopt));
    EXPECT_FALSE(in_installed_location("/", std::nullopt));
}

// The tests run from the build tree, which is no installation place.
TEST(DevBuild, ThisProcessIsADevelopmentBuildAndKeepsItsAnswer) {
    EXPECT_TRUE(running_dev_build());
    EXPECT_TRUE(running_dev_build());
}

} // namespace
} // namespace vorna::core
