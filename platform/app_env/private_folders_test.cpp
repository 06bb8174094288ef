#include "platform/app_env/private_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/thumbnails/ensure_folder.h"
#include "platform/app_env/data_folder.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "core/text/text_ids.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
constexpr uid_t other_uid = 65534;

mode_t mode_of(const fs::path& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void make_with_mode(const fs::path& path, mode_t mode) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A home folder in the test's temporary folder; the test binary is a
// development build, so the data folder is home/.local/share/vorna-dev/launcher.
class DataFolderGuard : public testing::TempFolderTest {
protected:
    void SetUp() override {
        env.set("VORNA_DATA_DIR", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", home.string());
    }
    const fs::path home = temp / "home";
    const fs::path share = home / ".local/share";
    const fs::path vorna = share / "vorna-dev";
    const fs::path data = vorna / "launcher";
    testing::ScopedEnv env;
};

TEST_F(DataFolderGuard, MakesEveryFolderOnTheWayPrivate) {
    ASSERT_TRUE(secure_data_subfolder(data / "explorer"));
    for (const fs::path& folder : {home, home / ".local", share, vorna, data, data / "explorer"}) {
        EXPECT_EQ(mode_of(folder), 0700u) << folder;
    }
    // Again, with everything there: still fine.
    EXPECT_TRUE(secure_data_subfolder(data / "explorer"));
    EXPECT_TRUE(secure_data_subfolder(data));
}

TEST_F(DataFolderGuard, NarrowsAFolderOthersMayWriteUnlessSetGroupId) {
    ASSERT_TRUE(fs::create_directories(share));
    make_with_mode(vorna, 0775);
    EXPECT_TRUE(secure_data_subfolder(data / "explorer"));
    EXPECT_EQ(mode_of(vorna), 0755u);

    ASSERT_EQ(::chmod(vorna.c_str(), 02775), 0);
    auto refused = secure_data_subfolder(data / "explorer");
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().shared);
    EXPECT_TRUE(refused.error().shared->strict);
    EXPECT_EQ(refused.error().error.kind, base::ErrorKind::PermissionDenied);
    EXPECT_EQ(refused.error().error.text_row, core::text::folder_shared_with_others);
    EXPECT_EQ(refused.error().error.message, "다른 사용자가 바꿀 수 있는 폴더에는 쓰지 않습니다: " + fs::canonical(vorna).string());
    EXPECT_EQ(mode_of(vorna), 02775u) << "nothing is changed";
}

TEST_F(DataFolderGuard, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    ASSERT_TRUE(fs::create_directories(vorna));
    ASSERT_EQ(::chown(vorna.c_str(), other_uid, other_uid), 0);
    auto refused = secure_data_subfolder(data / "explorer");
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().shared);
    EXPECT_TRUE(refused.error().shared->strict);
    auto fallback = data_subfolder_fallback(data / "explorer", refused.error());
    ASSERT_FALSE(fallback);
    EXPECT_EQ(fallback.error().error, refused.error().error);
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(DataFolderGuard, NeverFollowsALinkOnTheWay) {
    ASSERT_TRUE(fs::create_directories(share));
    const fs::path elsewhere = temp.make_folder("elsewhere");
    fs::create_directory_symlink(elsewhere, vorna);
    auto refused = secure_data_subfolder(data / "explorer");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().shared);
    EXPECT_EQ(refused.error().error.code, ENOTDIR);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(DataFolderGuard, PathsOutsideTheDataFolderAreNotItsBusiness) {
    for (const fs::path& outside : {temp / "x/y", data / "../launcher-other", data / "a/../b"}) {
        auto refused = secure_data_subfolder(outside);
        ASSERT_FALSE(refused) << outside;
        EXPECT_EQ(refused.error().error.kind, base::ErrorKind::InvalidInput);
        EXPECT_EQ(refused.error().error.text_row, core::text::folder_not_below_data) << outside;
    }
    env.set("HOME", std::nullopt);
    EXPECT_EQ(secure_data_subfolder(data).error().error.text_row, core::text::folder_not_below_data);
}

TEST_F(DataFolderGuard, OverrideFolderBelowTheStickyTemporaryFolder) {
    // /tmp passes the lax check for its sticky bit; the run folder is made 0700.
    const fs::path run = fs::path("/tmp") / ("vorna-guard-test-" + std::to_string(::getpid()));
    env.set("VORNA_DATA_DIR", run.string());
    auto made = secure_data_subfolder(run / "explorer");
    EXPECT_TRUE(made) << (made ? "" : made.error().error.display_text());
    EXPECT_EQ(mode_of(run), 0700u);
    EXPECT_EQ(mode_of(run / "explorer"), 0700u);
    testing::remove_tree_no_follow(run);
}

// The guard is process-wide and set once: a forked child installs it.
TEST_F(DataFolderGuard, EnsureFolderGoesThroughTheGuardAndItsFallback) {
    EXPECT_TRUE(testing::ends_well_in_forked_child([&] {
        install_data_folder_guard();
        // Made at start-up, private.
        if (mode_of(data / "explorer") != 0700) return false;
        // Outside the data folder: made plainly.
        if (!core::ensure_folder((temp / "plain/x").string()) || !fs::is_directory(temp / "plain/x")) return false;
        // An ancestor others may write to (no sticky bit): the fallback accepts
        // real folders of this user.
        if (::chmod(share.c_str(), 0777) != 0) return false;
        auto direct = secure_data_subfolder(data / "thumbs");
        if (direct || !direct.error().shared || direct.error().shared->strict) return false;
        if (!core::ensure_folder((data / "thumbs/a").string())) return false;
        return fs::is_directory(data / "thumbs/a") && mode_of(data / "thumbs/a") == 0700;
    }));
}

TEST(FolderChecks, StrictAndLaxLevels) {
    testing::TempFolder temp;
    struct Case {
        const char* name;
        mode_t mode;
        bool strict_passes, lax_passes, lax_flag;
    };
    const Case cases[] = {
        {"private", 0700, true, true, false},
        {"group-writable", 0770, false, false, false},
        {"open", 0777, false, false, false},
        {"open-sticky", 01777, false, true, false},
        {"readable", 0755, true, true, false},
    };
    for (const auto& c : cases) {
        const fs::path folder = temp / c.name;
        make_with_mode(folder, c.mode);
        base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        auto strict = check_folder_owner_mode(fd.get(), c.name, true);
        EXPECT_EQ(strict.has_value(), c.strict_passes) << c.name;
        if (!strict) {
            EXPECT_TRUE(strict.error().shared->strict) << c.name;
        }
        auto lax = check_folder_owner_mode(fd.get(), c.name, false);
        EXPECT_EQ(lax.has_value(), c.lax_passes) << c.name;
        if (!lax) {
            EXPECT_EQ(lax.error().shared->strict, c.lax_flag) << c.name;
        }
    }
    EXPECT_TRUE(open_verified_dir("/tmp", false));
    EXPECT_FALSE(open_verified_dir("/tmp", true)) << "/tmp is others' too";
    EXPECT_EQ(open_verified_dir("/tmp/../tmp", false).error().error.text_row, core::text::folder_not_real_path);
    auto through_open = open_verified_dir(temp / "open" / ".", false);
    EXPECT_FALSE(through_open);
    make_with_mode(temp / "open/inner", 0700);
    auto below_open = open_verified_dir(temp / "open/inner", false);
    ASSERT_FALSE(below_open);
    EXPECT_FALSE(below_open.error().shared->strict) << "the open ancestor fails laxly";
}

TEST(FolderChecks, ForeignOwnerFailsBothLevels) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    testing::TempFolder temp;
    const fs::path folder = temp / "theirs";
    make_with_mode(folder, 0755);
    ASSERT_EQ(::chown(folder.c_str(), other_uid, other_uid), 0);
    base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(check_folder_owner_mode(fd.get(), "theirs", false).error().shared->strict);
    EXPECT_TRUE(check_folder_owner_mode(fd.get(), "theirs", true).error().shared->strict);
    EXPECT_FALSE(make_private_folder(folder));
}

TEST(FolderChecks, PrivateWorkFolder) {
    testing::TempFolder temp;
    make_with_mode(temp / "ok", 0700);
    make_with_mode(temp / "wide", 0750);
    fs::create_directory_symlink(temp / "ok", temp / "link");
    temp.write_file("file", "x");
    EXPECT_TRUE(check_private_work_dir(temp / "ok"));
    EXPECT_EQ(check_private_work_dir(temp / "wide").error().text_row, core::text::work_folder_not_private);
    EXPECT_EQ(check_private_work_dir(temp / "link").error().text_row, core::text::work_folder_not_a_folder);
    EXPECT_EQ(check_private_work_dir(temp / "file").error().text_row, core::text::work_folder_not_a_folder);
    EXPECT_TRUE(check_private_work_dir(temp / "missing").error().is_not_found());
}

TEST(FolderChecks, PrivateFolderInASharedPlace) {
    testing::TempFolder temp;
    EXPECT_TRUE(make_private_folder(temp / "new/own"));
    EXPECT_EQ(mode_of(temp / "new/own"), 0700u);
    make_with_mode(temp / "wide", 0777);
    EXPECT_FALSE(make_private_folder(temp / "wide"));
    EXPECT_EQ(mode_of(temp / "wide"), 0777u) << "refused, not changed";
    // A folder of this user that only it may write to is narrowed to 0700.
    make_with_mode(temp / "readable", 0755);
    EXPECT_TRUE(make_private_folder(temp / "readable"));
    EXPECT_EQ(mode_of(temp / "readable"), 0700u);
    // A link is refused, and what it leads to keeps its mode.
    make_with_mode(temp / "target", 0755);
    fs::create_directory_symlink(temp / "target", temp / "link");
    EXPECT_EQ(make_private_folder(temp / "link").error().error.code, ENOTDIR);
    EXPECT_EQ(mode_of(temp / "target"), 0755u);
}

// Preview and share folders in a shared temporary folder: a fresh name
// each time, so what another user planted under a guessable name is never
// taken; a parent that is missing is an error and nothing else.
TEST(FolderChecks, UniquePrivateFoldersAreFreshAndNeverPlanted) {
    testing::TempFolder temp;
    const fs::path tmp = temp / "tmp";
    make_with_mode(tmp, 01777);
    // Names a clock-and-process-id scheme would give, planted first: a
    // folder of the wrong mode and links to a folder the planter reads.
    const std::string prefix = "vorna-preview-" + std::to_string(::getpid());
    make_with_mode(tmp / (prefix + "-1"), 0777);
    make_with_mode(temp / "planted", 0777);
    fs::create_directory_symlink(temp / "planted", tmp / (prefix + "-2"));
    fs::create_directory_symlink(temp / "planted", tmp / prefix);

    const auto first = make_unique_private_folder(tmp, prefix);
    const auto second = make_unique_private_folder(tmp, prefix);
    ASSERT_TRUE(first) << first.error().error.message;
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    for (const fs::path& made : {*first, *second}) {
        EXPECT_EQ(made.parent_path(), tmp);
        EXPECT_TRUE(made.filename().string().starts_with(prefix + "-")) << made;
        EXPECT_EQ(mode_of(made), 0700u) << made;
        EXPECT_FALSE(fs::is_symlink(made)) << made;
        struct stat st{};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    EXPECT_TRUE(fs::is_empty(temp / "planted")) << "nothing went through a planted link";
    EXPECT_EQ(mode_of(tmp / (prefix + "-1")), 0777u);

    const auto failed = make_unique_private_folder(temp / "missing", prefix);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().error.is_not_found());
    EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST(PathToString, RefusesTextThatIsNotUtf8) {
    EXPECT_EQ(path_to_string("/a/이름"), "/a/이름");
    auto refused = path_to_string("/a/\xff");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "올바르지 않은 이름: /a/\xEF\xBF\xBD");
}

} // namespace
} // namespace vorna::platform
