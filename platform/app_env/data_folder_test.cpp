#include "platform/app_env/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using None = std::nullopt_t;

struct SelectionCase {
    const char* what;
    std::optional<std::string> data_dir, xdg_data_home, home;
    std::optional<std::string> released, development, data;
};

// The test binary sets no build check, so its own data folder is the
// development one.
TEST(DataFolder, SelectionOverTheVariables) {
    const std::optional<std::string> unset;
    const SelectionCase cases[] = {
        {"override wins", "/tmp/x", "/x", "/home/u", "/x/vorna/launcher", "/x/vorna-dev/launcher", "/tmp/x"},
        {"empty override is unset", "", unset, "/home/u", "/home/u/.local/share/vorna/launcher",
         "/home/u/.local/share/vorna-dev/launcher", "/home/u/.local/share/vorna-dev/launcher"},
        {"home", unset, unset, "/home/u", "/home/u/.local/share/vorna/launcher",
         "/home/u/.local/share/vorna-dev/launcher", "/home/u/.local/share/vorna-dev/launcher"},
        {"empty xdg", unset, "", "/home/u", "/home/u/.local/share/vorna/launcher",
         "/home/u/.local/share/vorna-dev/launcher", "/home/u/.local/share/vorna-dev/launcher"},
        {"relative xdg ignored", unset, "rel/dir", "/home/u", "/home/u/.local/share/vorna/launcher",
         "/home/u/.local/share/vorna-dev/launcher", "/home/u/.local/share/vorna-dev/launcher"},
        {"absolute xdg", unset, "/x/data", "/home/u", "/x/data/vorna/launcher", "/x/data/vorna-dev/launcher",
         "/x/data/vorna-dev/launcher"},
        {"empty home", unset, unset, "", unset, unset, unset},
        {"no home", unset, "rel", unset, unset, unset, unset},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.set("VORNA_DATA_DIR", c.data_dir).set("XDG_DATA_HOME", c.xdg_data_home).set("HOME", c.home);
        auto text = [](const std::optional<fs::path>& p) { return p ? std::optional(p->string()) : std::nullopt; };
        EXPECT_EQ(text(launcher_folder(false)), c.released) << c.what;
        EXPECT_EQ(text(launcher_folder(true)), c.development) << c.what;
        EXPECT_EQ(text(data_folder()), c.data) << c.what;
    }
}

TEST(DataFolder, LayoutAndLauncherFolders) {
    ScopedEnv env;
    env.set("VORNA_DATA_DIR", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", "/home/u");
    EXPECT_EQ(data_layout(), (DataLayout{.root = "/home/u/.local/share", .names = {"vorna-dev", "launcher"}}));
    EXPECT_EQ(all_launcher_folders(),
              (std::vector<fs::path>{"/home/u/.local/share/vorna", "/home/u/.local/share/vorna/launcher",
                                     "/home/u/.local/share/vorna-dev", "/home/u/.local/share/vorna-dev/launcher"}));
    env.set("VORNA_DATA_DIR", "/tmp/run1");
    EXPECT_EQ(data_layout(), (DataLayout{.root = "/tmp/run1", .names = {}}));
    env.set("VORNA_DATA_DIR", std::nullopt).set("HOME", std::nullopt);
    EXPECT_EQ(data_layout(), std::nullopt);
    EXPECT_TRUE(all_launcher_folders().empty());
}

// The released build's folder comes from the check the start-up hands in,
// asked once with the executable's path and HOME. The flag is process-wide,
// so a fresh process of this binary answers.
TEST(DataFolderChild, BuildCheckDecidesTheVariantOnce) {
    if (!std::getenv("VORNA_TEST_BUILD_CHECK")) GTEST_SKIP() << "runs as a child of DataFolder.BuildCheck";
    ScopedEnv env;
    env.set("VORNA_DATA_DIR", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", "/home/u");
    int asked = 0;
    std::optional<std::string> seen_home;
    fs::path seen_executable;
    set_dev_build_check([&](const fs::path& executable, const std::optional<std::string>& home) {
        ++asked;
        seen_executable = executable;
        seen_home = home;
        return false;
    });
    set_dev_build_check([](const fs::path&, const std::optional<std::string>&) { return true; });
    EXPECT_EQ(data_folder(), fs::path("/home/u/.local/share/vorna/launcher"));
    EXPECT_FALSE(development_build());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seen_home, "/home/u");
    EXPECT_EQ(seen_executable, running_executable());
}

TEST(DataFolder, BuildCheck) {
    const auto self = running_executable();
    ASSERT_TRUE(self);
    auto child = testing::run_child({self->string(), "--gtest_filter=DataFolderChild.BuildCheckDecidesTheVariantOnce"},
                                    {.extra_environment = {"VORNA_TEST_BUILD_CHECK=1"}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

TEST(DataFolder, ThumbnailsWithoutDataFolderGoToAPrivateTempFolder) {
    testing::TempFolder temp;
    ScopedEnv env;
    env.set("VORNA_DATA_DIR", "/d").set("TMPDIR", temp.path().string());
    EXPECT_EQ(thumbs_folder(), fs::path("/d/thumbs"));
    env.set("VORNA_DATA_DIR", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", std::nullopt);
    const fs::path own = temp / ("vorna-" + std::to_string(::getuid()));
    EXPECT_EQ(thumbs_folder(), own / "thumbs");
    struct stat st{};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A planted folder others may write to is refused, not used.
    testing::TempFolder other;
    env.set("TMPDIR", other.path().string());
    const fs::path planted = other / ("vorna-" + std::to_string(::getuid()));
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    EXPECT_EQ(thumbs_folder(), std::nullopt);
}

TEST(DataFolder, TemporaryFolderIsAnAbsoluteTmpdirOrTmp) {
    ScopedEnv env;
    env.set("TMPDIR", "/var/t");
    EXPECT_EQ(temp_folder(), fs::path("/var/t"));
    for (const char* ignored : {"", "rel/t"}) {
        env.set("TMPDIR", ignored);
        EXPECT_EQ(temp_folder(), fs::path("/tmp")) << ignored;
    }
}

TEST(DataFolder, ToolFolders) {
    EXPECT_EQ(tool_install_dir("/b", "ffmpeg", "n8.1.3-1018-g945159fc5b"),
              fs::path("/b/content-search/ffmpeg-n8.1.3-1018-g945159fc5b/x64"));
    EXPECT_EQ(filesystem_root(), fs::path("/"));
    const auto self = running_executable();
    ASSERT_TRUE(self);
    EXPECT_EQ(find_program_executable(self->filename().string()), *self);
    EXPECT_EQ(find_program_executable("vorna-no-such-program"), std::nullopt);
}

TEST(DataFolder, LocatesToolsFromTheOverrideAndTheInstallFolder) {
    testing::TempFolder temp;
    const fs::path bin = temp.make_folder("ff/bin");
    temp.write_file("ff/bin/ffmpeg", "x");
    temp.write_file("ff/bin/ffprobe", "x");
    const fs::path install = temp.make_folder("install");
    temp.make_folder("install/ffmpeg");          // a folder is no executable
    fs::create_symlink("nowhere", install / "ffprobe"); // nor is a dangling link
    const ToolLookup ffmpeg{.executable = "ffmpeg", .override_variable = "VORNA_TEST_FF", .tool_folder = "ffmpeg",
                            .install_folder = install, .override_names_executable = true};
    ToolLookup ffprobe = ffmpeg;
    ffprobe.executable = "ffprobe";
    ffprobe.override_names_executable = false;

    ScopedEnv env;
    env.set("VORNA_TEST_FF", (bin / "ffmpeg").string());
    EXPECT_EQ(locate_tool_executable(ffmpeg), bin / "ffmpeg");
    EXPECT_EQ(locate_tool_executable(ffprobe), bin / "ffprobe");
    env.set("VORNA_TEST_FF", bin.string());
    EXPECT_EQ(locate_tool_executable(ffmpeg), bin / "ffmpeg");
    EXPECT_EQ(locate_tool_executable(ffprobe), bin / "ffprobe");

    env.set("VORNA_TEST_FF", std::nullopt);
    EXPECT_EQ(locate_tool_executable(ffmpeg), std::nullopt);
    EXPECT_EQ(locate_tool_executable(ffprobe), std::nullopt);
    // A link to a regular file counts, and is returned as the link's own path.
    fs::remove(install / "ffprobe");
    fs::create_symlink(bin / "ffprobe", install / "ffprobe");
    EXPECT_EQ(locate_tool_executable(ffprobe), install / "ffprobe");
}

} // namespace
} // namespace vorna::platform
