#include "platform/app_env/tool_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

mode_t permission_bits(const fs::path& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class ToolFoldersTest : public testing::TempFolderTest {
protected:
    base::UniqueFd open_folder(const fs::path& path) {
        return base::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    testing::ScopedEnv env;
};

TEST_F(ToolFoldersTest, WorkFolderNeedsAPrivateHomeChain) {
    struct Case {
        const char* name;
        std::function<fs::path()> make_home; // returns the home folder
        bool accepted;
    };
    const Case cases[] = {
        {"plain home below the sticky temporary folder", [&] { return temp.make_folder("plain"); }, true},
        {"work folder of mode 0755",
         [&] {
             const fs::path home = temp.make_folder("wide");
             fs::create_directory(home / ".vorna-ffmpeg-run");
             ::chmod((home / ".vorna-ffmpeg-run").c_str(), 0755);
             return home;
         },
         false},
        {"work folder as a link to a folder",
         [&] {
             const fs::path home = temp.make_folder("linked");
             fs::create_directory_symlink(temp.make_folder("elsewhere"), home / ".vorna-ffmpeg-run");
             return home;
         },
         false},
        {"home below a group-writable folder",
         [&] {
             const fs::path shared = temp.make_folder("group");
             ::chmod(shared.c_str(), 0775);
             return temp.make_folder("group/home");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = c.make_home();
        env.set("HOME", home.string());
        const auto work = ToolWorkFolder::open();
        EXPECT_EQ(work.has_value(), c.accepted);
        if (work) {
            EXPECT_EQ(work->path, (fs::canonical(home) / ".vorna-ffmpeg-run").string());
            EXPECT_EQ(work->prefix, "");
            EXPECT_EQ(permission_bits(work->path), 0700);
        }
    }
    env.set("HOME", "relative/home");
    EXPECT_FALSE(ToolWorkFolder::open());
}

TEST_F(ToolFoldersTest, OpenChildRefusesAFolderOthersMayWrite) {
    temp.make_folder("base/open");
    const fs::path wide = temp.make_folder("base/wide");
    ::chmod(wide.c_str(), 0775);
    auto base = SafeFolder::open_base(temp / "base");
    ASSERT_TRUE(base) << base.error().error.display_text();
    EXPECT_TRUE(SafeFolder::open_child(*base, "open", false));
    auto refused = SafeFolder::open_child(*base, "wide", false);
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().shared);
    EXPECT_EQ(refused.error().shared->shown_path, fs::canonical(wide).string());
    EXPECT_FALSE(SafeFolder::open_child(*base, "../base", true));

    auto made = SafeFolder::descend(std::move(*base), "new");
    ASSERT_TRUE(made);
    EXPECT_EQ(permission_bits(temp / "base/new"), 0700);
    EXPECT_EQ(rename_noreplace_at(made->fd.get(), "a", "b").error().error.code, ENOENT);
}

TEST(InstallFolderStates, TheLastComponentAndARefusedFolderBecomeInstallStates) {
    using Code = vorna::core::FfmpegInstallState::Code;
    for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
             {"/data/explorer/ffmpeg", "ffmpeg"}, {"/data/도구/", "도구"}, {"/", ""}, {"/data/..", ""},
             {"/data/.", ""}, {"/data/\xff", ""}}) {
        const auto text = final_component_text(path);
        if (name.empty()) {
            ASSERT_FALSE(text) << path;
            EXPECT_EQ(text.error().code, Code::placing_failed) << path;
            EXPECT_EQ(text.error().text, "설치 폴더가 올바르지 않습니다.") << path;
        } else {
            EXPECT_EQ(text, name) << path;
        }
    }

    const auto shared = install_state_from_io_error(FolderError(SharedFolder{.shown_path = "/data/wide"}));
    EXPECT_EQ(shared.code, Code::unsafe_folder);
    EXPECT_EQ(static_cast<int>(shared.code), 8);
    EXPECT_EQ(shared.text, "/data/wide");
    const auto other = install_state_from_io_error(FolderError(base::OsError::with_message(base::ErrorKind::Other, "full")));
    EXPECT_EQ(other.code, Code::placing_failed);
    EXPECT_EQ(other.text, "full");
}

TEST_F(ToolFoldersTest, OwnedFolderRemovesOnlyWhatItMade) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> meddle;
        const char* kept; // the entry left in the folder, none when the folder is gone
    };
    const Case cases[] = {
        {"untouched", [](const fs::path&) {}, nullptr},
        {"a foreign file inside", [](const fs::path& f) { write_text(f / "foreign", "x"); },
         "foreign"},
        {"a recorded file replaced",
         [&](const fs::path& f) {
             fs::rename(f / "made", temp / "aside"); // keeps the inode from being reused
             write_text(f / "made", "other");
         },
         "made"},
        {"the folder made read-only", [](const fs::path& f) { ::chmod(f.c_str(), 0500); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(temp / "aside");
        env.set("HOME", temp.path().string());
        const auto work = ToolWorkFolder::open();
        ASSERT_TRUE(work);
        auto folder = work->create_subfolder(unique_name("run"));
        ASSERT_TRUE(folder) << folder.error().display_text();
        const fs::path path = folder->path();
        ASSERT_TRUE(folder->create_file("made"));
        auto again = folder->create_file("made");
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().code, EEXIST);
        c.meddle(path);
        OwnedFolder::remove(std::move(*folder));
        if (c.kept == nullptr) {
            EXPECT_FALSE(fs::exists(path));
        } else {
            EXPECT_TRUE(fs::exists(path / c.kept));
            EXPECT_EQ(fs::exists(path / "made"), std::string_view(c.kept) == "made");
        }
    }
}

TEST_F(ToolFoldersTest, UniqueNamesCarryProcessAndTime) {
    const std::string name = unique_name("run");
    const std::string start = "run-" + std::to_string(::getpid()) + "-";
    ASSERT_TRUE(name.starts_with(start));
    EXPECT_GT(name.size(), start.size() + 18);
    EXPECT_EQ(name.find_first_not_of("0123456789", start.size()), std::string::npos);
}

TEST_F(ToolFoldersTest, SweepRemovesOnlyFoldersOfDeadProcesses) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(::getppid());
    const fs::path work = temp.make_folder("work");
    temp.write_file("work/run-" + dead + "-1/ffmpeg", "x");
    ::chmod((work / ("run-" + dead + "-1/ffmpeg")).c_str(), 0500);
    ::chmod((work / ("run-" + dead + "-1")).c_str(), 0500);
    temp.write_file("work/download-" + dead + "-2/out/bin/ffprobe", "x");
    temp.write_file("work/run-" + live + "-3/ffmpeg", "x");
    temp.write_file("work/notes-" + dead + "-4/keep", "x");
    const fs::path target = temp.make_folder("target");
    temp.write_file("target/keep", "x");
    fs::create_directory_symlink(target, work / ("run-" + dead + "-5"));

    sweep_dead_run_folders(work);

    EXPECT_FALSE(fs::exists(work / ("run-" + dead + "-1")));
    EXPECT_FALSE(fs::exists(work / ("download-" + dead + "-2")));
    EXPECT_TRUE(fs::exists(work / ("run-" + live + "-3/ffmpeg")));
    EXPECT_TRUE(fs::exists(work / ("notes-" + dead + "-4/keep")));
    EXPECT_TRUE(fs::exists(target / "keep"));
}

} // namespace
} // namespace vorna::platform
