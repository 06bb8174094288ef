#include "platform/trash/trash_folders.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/trash_home.h"

namespace vorna::platform {
namespace {

// The refusal of a Trash folder that is not the user's own, naming it.
std::string not_owned(const std::string& path) {
    return core::text_error(core::ErrorKind::PermissionDenied, core::text::trash_folder_not_owned, {{"path", path}}).message;
}

namespace stdfs = std::filesystem;
using testing::TrashTest;

TEST_F(TrashTest, HomeTrashFollowsTheDataHomeThenHomeThenTmp) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/data", "/h", "/x/data/Trash"},
        {std::nullopt, "/h", "/h/.local/share/Trash"},
        {"", "/h", "/h/.local/share/Trash"},          // empty counts as unset
        {"rel/data", "/h", "/h/.local/share/Trash"},  // relative counts as unset
        {std::nullopt, "", "/tmp/Trash"},
        {std::nullopt, std::nullopt, "/tmp/Trash"},
    };
    for (const Case& c : cases) {
        testing::ScopedEnv scoped;
        scoped.set("XDG_DATA_HOME", c.xdg).set("HOME", c.home);
        EXPECT_EQ(home_trash_dir(), c.expected) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

TEST_F(TrashTest, RecordsNameTheirStepsAndFolders) {
    const std::string uid = std::to_string(::getuid());
    const TrashDir shared = shared_volume_trash("/media/usb");
    EXPECT_EQ(shared.files, "/media/usb/.Trash/" + uid + "/files");
    EXPECT_EQ(shared.info, "/media/usb/.Trash/" + uid + "/info");
    EXPECT_EQ(shared.steps.front(), (TrashStep{".Trash", StepRule::Sticky}));
    const TrashDir own = per_user_volume_trash("/media/usb");
    EXPECT_EQ(own.files, "/media/usb/.Trash-" + uid + "/files");
    EXPECT_EQ(own.top, "/media/usb");
    const auto home = home_trash_record();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->files, home_trash() + "/files");
    EXPECT_EQ(home->top, std::nullopt);
}

TEST(TrashVolumes, RemovableMountPointsComeFromTheTableInOrder) {
    const std::string table = "/dev/sda1 / ext4 rw 0 0\n"
                              "/dev/sdb1 /media/u/My\\040Stick vfat rw 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "/dev/sdc1 /mnt/disk ext4 rw 0 0\n";
    EXPECT_EQ(removable_mount_points(table), (std::vector<std::string>{"/media/u/My Stick", "/mnt/disk"}));
}

// Which trash folders discovery keeps, for a volume made as a temporary folder.
// The home trash and a volume's own trash folders with everything in them
// belong to the trash; a folder beside them, another user's or one not at a
// volume's top does not. The mount table is asked only for a folder that
// names a volume trash.
TEST(TrashVolumes, WithinATrashFolderIsTheHomeTrashOrAVolumesOwnTrashAndWhatIsInThem) {
    const std::string uid = std::to_string(::getuid());
    const std::string other = std::to_string(::getuid() + 1);
    struct Case {
        std::string folder;
        bool within;
        bool asks_the_table;
    };
    const Case cases[] = {
        {"/h/.local/share/Trash", true, false},
        {"/h/.local/share/Trash/files", true, false},
        {"/h/.local/share/Trash/files/box/inner", true, false},
        {"/h/.local/share//Trash/./info/", true, false},
        {"/h/.local/share", false, false},
        {"/h/.local/share/Trash2/files", false, false},
        {"/media/usb/.Trash-" + uid + "/files", true, true},
        {"/media/usb/.Trash-" + uid, true, true},
        {"/media/usb/.Trash/" + uid + "/files/a", true, true},
        {"/media/usb/.Trash", false, false},
        {"/media/usb/.Trash-" + other + "/files", false, false},
        {"/media/usb/.Trash/" + other + "/files", false, false},
        {"/media/usb/deep/.Trash-" + uid + "/files", false, true},
        {"/elsewhere/.Trash-" + uid + "/files", false, true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const auto volumes = [&] {
            asked = true;
            return std::vector<std::string>{"/media/usb", "/media/other"};
        };
        EXPECT_EQ(within_trash_folder(c.folder, "/h/.local/share/Trash", volumes), c.within) << c.folder;
        EXPECT_EQ(asked, c.asks_the_table) << c.folder;
    }
}

TEST_F(TrashTest, DiscoveryKeepsOnlyTrashFoldersThatPassEveryCheck) {
    const std::string uid = std::to_string(::getuid());
    struct Case {
        std::string what;
        std::function<void(const stdfs::path& volume)> make;
        std::vector<std::string> expected; // files folders relative to the volume
    };
    const auto shared_ok = [&](const stdfs::path& v) {
        make_trash(v / ".Trash" / uid);
        ::chmod((v / ".Trash").c_str(), 01777);
    };
    const std::vector<Case> cases = {
        {"both forms", [&](const stdfs::path& v) { shared_ok(v); make_trash(v / (".Trash-" + uid)); },
         {".Trash/" + uid + "/files", ".Trash-" + uid + "/files"}},
        {"shared without sticky bit", [&](const stdfs::path& v) {
             make_trash(v / ".Trash" / uid);
             ::chmod((v / ".Trash").c_str(), 0777);
         }, {}},
        {"per-user folder of another user", [&](const stdfs::path& v) {
             make_trash(v / (".Trash-" + uid));
             ASSERT_EQ(::chown((v / (".Trash-" + uid)).c_str(), 54321, 54321), 0);
         }, {}},
        {"files folder of another user", [&](const stdfs::path& v) {
             make_trash(v / (".Trash-" + uid));
             ASSERT_EQ(::chown((v / (".Trash-" + uid) / "files").c_str(), 54321, 54321), 0);
         }, {}},
        {"per-user folder is a link", [&](const stdfs::path& v) {
             make_trash(v / "elsewhere");
             stdfs::create_directory_symlink(v / "elsewhere", v / (".Trash-" + uid));
         }, {}},
        {"info folder missing", [&](const stdfs::path& v) {
             make_trash(v / (".Trash-" + uid));
             stdfs::remove(v / (".Trash-" + uid) / "info");
         }, {}},
        {"shared trash whose user folder is a link", [&](const stdfs::path& v) {
             shared_ok(v);
             stdfs::remove_all(v / ".Trash" / uid);
             make_trash(v / "mine");
             stdfs::create_directory_symlink(v / "mine", v / ".Trash" / uid);
         }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder volume;
        c.make(volume.path());
        std::vector<std::string> found;
        for (const TrashDir& dir : find_trash_dirs({volume.path().string()})) {
            ASSERT_TRUE(dir.top);
            found.push_back(dir.files.substr(volume.path().string().size() + 1));
        }
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(TrashTest, AHomeTrashIsListedFirstAndOnlyWithBothFolders) {
    EXPECT_TRUE(find_trash_dirs({}).empty());
    temp.make_folder("home/.local/share/Trash/files");
    EXPECT_TRUE(find_trash_dirs({}).empty()) << "no info folder";
    make_trash(home_trash());
    testing::TempFolder volume;
    make_trash(volume / (".Trash-" + std::to_string(::getuid())));
    const auto dirs = find_trash_dirs({volume.path().string()});
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0].files, home_trash() + "/files");
    EXPECT_EQ(trash_dir_of_item(home_trash() + "//files/./a.txt", {}), dirs[0]);
    EXPECT_EQ(trash_dir_of_item(home_trash() + "/info/a.txt", {}), std::nullopt);
}

TEST_F(TrashTest, OpeningTrashStepsRefusesLinksAndBrokenRules) {
    make_trash(path("vol/.Trash-1"));
    stdfs::create_directory_symlink(path("vol/.Trash-1"), path("vol/link"));
    EXPECT_TRUE(open_trash_steps(path("vol"), {{".Trash-1", StepRule::Owned}, {"files", StepRule::Owned}}));
    const auto refused = [&](std::vector<TrashStep> steps) {
        auto opened = open_trash_steps(path("vol"), steps);
        return !opened && opened.error().text_row == core::text::trash_folder_unchecked;
    };
    EXPECT_TRUE(refused({{"link", StepRule::Owned}, {"files", StepRule::Owned}}));
    EXPECT_TRUE(refused({{".Trash-1", StepRule::Sticky}, {"files", StepRule::Owned}}));
    temp.write_file("vol/plain", "x");
    EXPECT_TRUE(refused({{"plain", StepRule::Any}}));
    auto nul = open_trash_steps(path("vol"), {{std::string("a\0b", 3), StepRule::Any}});
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().text_row, core::text::path_has_nul);
}

TEST_F(TrashTest, OpenOrCreateMakesPrivateFoldersAndRefusesLinks) {
    base::UniqueFd parent(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    auto made = open_or_create_trash_folder(parent.get(), "new", "shown");
    ASSERT_TRUE(made);
    EXPECT_EQ(stdfs::status(temp / "new").permissions(), stdfs::perms::owner_all);

    temp.make_folder("open");
    ::chmod(path("open").c_str(), 0755);
    ASSERT_TRUE(open_or_create_trash_folder(parent.get(), "open", "shown"));
    EXPECT_EQ(stdfs::status(temp / "open").permissions(), stdfs::perms::owner_all);

    stdfs::create_directory_symlink(temp / "open", temp / "link");
    auto link = open_or_create_trash_folder(parent.get(), "link", "/the/trash");
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().kind, core::ErrorKind::PermissionDenied);
    EXPECT_EQ(link.error().message, not_owned("/the/trash"));

    temp.make_folder("theirs");
    ASSERT_EQ(::chown(path("theirs").c_str(), 54321, 54321), 0);
    EXPECT_FALSE(open_or_create_trash_folder(parent.get(), "theirs", "shown"));
}

} // namespace
} // namespace vorna::platform
