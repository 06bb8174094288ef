#include "platform/trash/trash_browser.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "platform/trash/trash_mover.h"
#include "testing/trash_home.h"

namespace vorna::platform {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::TrashTest;

std::string record(std::string_view path, std::string_view date = "2024-01-15T12:00:00") {
    return "[Trash Info]\nPath=" + std::string(path) + "\nDeletionDate=" + std::string(date) + "\n";
}

class TrashBrowserTest : public TrashTest {
protected:
    TrashBrowserTest() { make_trash(home_trash()); }

    // A volume: a temporary folder standing in for a removable mount point.
    TrashBrowser browser_with_volume() const {
        return TrashBrowser([v = volume.path().string()] { return std::vector<std::string>{v}; });
    }
    std::string volume_trash() const { return (volume / (".Trash-" + std::to_string(::getuid()))).string(); }

    const TrashEntry& find(const std::vector<TrashEntry>& entries, std::string_view path) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const TrashEntry& e) { return e.path == path; });
        EXPECT_NE(it, entries.end()) << path;
        static const TrashEntry none;
        return it == entries.end() ? none : *it;
    }

    testing::TempFolder volume;
    TrashBrowser browser{[] { return std::vector<std::string>{}; }};
};

TEST_F(TrashBrowserTest, ListingReadsOriginsNamesAndDatesFromTheRecords) {
    make_trash(volume_trash());
    plant(home_trash(), "My File.txt", record("/home/u/My%20File.txt"));
    plant(home_trash(), "crlf", "[Trash Info]\r\nPath=/home/u/crlf.txt\r\nDeletionDate=2024-01-15T12:00:00\r\n");
    plant(home_trash(), "rel", record("docs/a.txt"));
    plant(home_trash(), "zoned", record("/home/u/zoned", "2024-01-15T12:00:00+01:00"));
    write_at(home_trash() + "/files/bare", "b");
    write_at(home_trash() + "/files/.DS_Store", "");
    write_at(home_trash() + "/files/.localized", "");
    plant(volume_trash(), "a.txt", record("docs/a.txt"));

    auto listed = browser_with_volume().list();
    ASSERT_TRUE(listed) << listed.error().display_text();
    EXPECT_EQ(listed->size(), 6u);
    const std::string files = home_trash() + "/files/";

    const TrashEntry& spaced = find(*listed, files + "My File.txt");
    EXPECT_EQ(spaced.original_path, "/home/u/My File.txt");
    EXPECT_EQ(spaced.name, "My File.txt");
    ASSERT_TRUE(spaced.deleted_at);
    EXPECT_EQ(find(*listed, files + "crlf").original_path, "/home/u/crlf.txt");
    EXPECT_EQ(find(*listed, files + "crlf").deleted_at, spaced.deleted_at);

    const TrashEntry& relative = find(*listed, files + "rel");
    EXPECT_EQ(relative.original_path, std::nullopt);
    EXPECT_EQ(relative.name, "rel");
    EXPECT_EQ(find(*listed, volume_trash() + "/files/a.txt").original_path, volume.path().string() + "/docs/a.txt");

    struct stat st {};
    ASSERT_EQ(::lstat((files + "zoned").c_str(), &st), 0);
    EXPECT_EQ(find(*listed, files + "zoned").deleted_at, static_cast<double>(st.st_ctim.tv_sec));
    EXPECT_EQ(find(*listed, files + "zoned").identity, trash_identity(st));
    const TrashEntry& bare = find(*listed, files + "bare");
    EXPECT_EQ(bare.original_path, std::nullopt);
    EXPECT_EQ(bare.name, "bare");
    EXPECT_TRUE(bare.deleted_at);
    // The home trash comes first.
    EXPECT_EQ(listed->back().path, volume_trash() + "/files/a.txt");
}

// The listed name is the origin's file name; an origin that has none (it
// ends in "..", or is the root) lists the item under its own name.
TEST_F(TrashBrowserTest, AnOriginWithoutAFileNameListsTheItemsOwnName) {
    const struct {
        std::string_view value;
        std::string_view name;
    } cases[] = {
        {"/home/u/..", "up"}, {"/home/..//", "up2"}, {"/", "root"}, {"/home/u/.", "u"}, {"/home/u/docs/", "docs"},
    };
    const std::string own[] = {"up", "up2", "root", "dot", "slash"};
    for (std::size_t i = 0; i < std::size(cases); ++i) plant(home_trash(), own[i], record(cases[i].value));
    auto listed = browser.list();
    ASSERT_TRUE(listed);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TrashEntry& entry = find(*listed, home_trash() + "/files/" + own[i]);
        EXPECT_EQ(entry.name, cases[i].name) << cases[i].value;
        EXPECT_EQ(entry.original_path, cases[i].value);
    }
    // Such an origin names a folder that is always there: nothing is replaced.
    auto refused = browser.restore(find(*listed, home_trash() + "/files/up"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, core::ErrorKind::AlreadyExists);
    EXPECT_EQ(read_file(home_trash() + "/files/up"), "x");
}

TEST_F(TrashBrowserTest, AMissingHomeTrashStillListsTheVolumes) {
    make_trash(volume_trash());
    plant(volume_trash(), "v", record("v"));
    EXPECT_EQ(browser_with_volume().list()->size(), 1u);
    stdfs::remove_all(home_trash());
    EXPECT_EQ(browser_with_volume().list()->size(), 1u) << "a missing home trash is empty";
}

TEST_F(TrashBrowserTest, RestoreMovesBackWithoutReplacingAndRemakesFolders) {
    temp.write_file("d/sub/a.txt", "old");
    ASSERT_TRUE(TrashMover().trash(path("d/sub/a.txt")));
    const TrashEntry entry = browser.list()->at(0);
    EXPECT_EQ(entry.original_path, path("d/sub/a.txt"));

    temp.write_file("d/sub/a.txt", "new");
    auto taken = browser.restore(entry);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, core::ErrorKind::AlreadyExists);
    EXPECT_EQ(taken.error().display_text(), "대상이 이미 있습니다.");
    EXPECT_EQ(read_file(temp / "d/sub/a.txt"), "new");
    EXPECT_EQ(read_file(entry.path), "old");
    EXPECT_TRUE(stdfs::exists(home_trash() + "/info/a.txt.trashinfo"));

    stdfs::remove_all(temp / "d");
    ASSERT_TRUE(browser.restore(entry));
    EXPECT_EQ(read_file(temp / "d/sub/a.txt"), "old");
    EXPECT_FALSE(stdfs::exists(home_trash() + "/info/a.txt.trashinfo"));
    EXPECT_TRUE(browser.list()->empty());
}

TEST_F(TrashBrowserTest, RestoreRefusesItemsOutsideTheTrashAndUnknownOrigins) {
    write_at(home_trash() + "/files/bare", "b");
    const TrashEntry bare = browser.list()->at(0);
    struct Case {
        TrashEntry entry;
        core::TextId text;
    };
    TrashEntry outside = bare;
    outside.path = path("d/bare");
    const Case cases[] = {{bare, core::text::trash_origin_unknown}, {outside, core::text::not_a_trash_item}};
    for (const Case& c : cases) {
        auto refused = browser.restore(c.entry);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text_row, c.text);
    }
    EXPECT_EQ(read_file(bare.path), "b");
}

// A record on a volume is anyone's to write: whatever it says, the item can
// only go back onto that volume.
TEST_F(TrashBrowserTest, PlantedVolumeRecordsCannotRestoreElsewhere) {
    make_trash(volume_trash());
    temp.make_folder("outside");
    stdfs::create_directory_symlink(temp / "outside", volume / "jump");
    const std::string escape = "../../" + stdfs::relative(temp / "outside", volume.path()).string() + "/x";
    const std::string planted[] = {"../../x", escape, "/etc/x", path("outside/x"), "jump/x"};
    for (std::size_t i = 0; i < std::size(planted); ++i) {
        plant(volume_trash(), "p" + std::to_string(i), record(planted[i]));
    }
    const TrashBrowser volume_browser = browser_with_volume();
    auto listed = volume_browser.list();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), std::size(planted));
    for (TrashEntry entry : *listed) {
        SCOPED_TRACE(entry.path);
        // Listed without an origin, except the one through a link, which only
        // the restore can see.
        if (entry.original_path) {
            EXPECT_EQ(*entry.original_path, volume.path().string() + "/jump/x");
        }
        auto refused = volume_browser.restore(entry);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text_row, core::text::trash_origin_unknown);
        // Even an origin handed in from elsewhere is held to the volume.
        entry.original_path = path("outside/forged");
        EXPECT_FALSE(volume_browser.restore(entry));
        EXPECT_TRUE(stdfs::exists(entry.path));
    }
    EXPECT_TRUE(stdfs::is_empty(temp / "outside"));
    EXPECT_FALSE(stdfs::exists("/etc/x"));
}

// A folder on an item's way back is swapped with a link to a folder off the
// volume, again and again, while items are restored through it: each item
// lands in the volume's own folder or stays in the trash, never elsewhere.
TEST_F(TrashBrowserTest, RestoresRacingALinkSwappedInStayOnTheVolume) {
    make_trash(volume_trash());
    temp.make_folder("outside");
    stdfs::create_directories(volume / "docs/sub");
    stdfs::create_directory_symlink(temp / "outside", volume / "decoy");
    const std::string docs = (volume / "docs").string(), decoy = (volume / "decoy").string();
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(AT_FDCWD, docs.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    while (swaps == 0) std::this_thread::yield();

    constexpr int rounds = 400;
    const TrashBrowser volume_browser = browser_with_volume();
    int restored = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string name = "r" + std::to_string(round);
        plant(volume_trash(), name, record("docs/sub/" + name));
        const TrashEntry entry{.path = volume_trash() + "/files/" + name,
                               .original_path = volume.path().string() + "/docs/sub/" + name};
        auto done = volume_browser.restore(entry);
        if (done) ++restored;
        else EXPECT_EQ(done.error().text_row, core::text::trash_origin_unknown);
    }
    stop = true;
    swapper.join();
    RecordProperty("restored", restored);

    std::vector<std::string> escaped;
    for (const auto& entry : stdfs::recursive_directory_iterator(temp / "outside")) {
        escaped.push_back(entry.path().string());
    }
    EXPECT_EQ(escaped, std::vector<std::string>{});
    const stdfs::path real = stdfs::is_symlink(volume / "docs") ? volume / "decoy" : volume / "docs";
    std::size_t back = 0;
    for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(real / "sub")) ++back;
    EXPECT_EQ(back, static_cast<std::size_t>(restored));
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(volume_trash() + "/files")) ++left;
    EXPECT_EQ(back + left, static_cast<std::size_t>(rounds));
}

TEST_F(TrashBrowserTest, AVolumeItemGoesBackOntoItsVolume) {
    const std::string trash = (volume / ".Trash" / std::to_string(::getuid())).string();
    make_trash(trash);
    ::chmod((volume / ".Trash").c_str(), 01777);
    plant(trash, "a.txt", record("docs/a.txt"), "vol");
    const TrashBrowser volume_browser = browser_with_volume();
    const TrashEntry entry = volume_browser.list()->at(0);
    ASSERT_TRUE(volume_browser.restore(entry));
    EXPECT_EQ(read_file(volume / "docs/a.txt"), "vol");
    EXPECT_FALSE(stdfs::exists(trash + "/info/a.txt.trashinfo"));
}

TEST_F(TrashBrowserTest, DeletingRemovesOnlyTheItemThatWasListed) {
    temp.write_file("d/tree/inner/f", "f");
    temp.write_file("d/other", "o");
    ASSERT_TRUE(TrashMover().trash(path("d/tree")));
    ASSERT_TRUE(TrashMover().trash(path("d/other")));
    auto listed = browser.list();
    ASSERT_TRUE(listed);
    const TrashEntry tree = find(*listed, home_trash() + "/files/tree");
    const TrashEntry other = find(*listed, home_trash() + "/files/other");

    // Renamed away and replaced by another item of the same name.
    stdfs::rename(other.path, home_trash() + "/files/moved");
    write_at(other.path, "impostor");
    auto refused = browser.delete_permanently(other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text_row, core::text::trash_item_changed);
    EXPECT_EQ(read_file(other.path), "impostor");

    TrashEntry without = tree;
    without.identity = "";
    EXPECT_EQ(browser.delete_permanently(without).error().text_row, core::text::trash_item_changed);

    ASSERT_TRUE(browser.delete_permanently(tree));
    EXPECT_FALSE(stdfs::exists(tree.path));
    EXPECT_FALSE(stdfs::exists(home_trash() + "/info/tree.trashinfo"));

    // Gone already: success, and its record stays.
    stdfs::remove(other.path);
    write_at(other.path, "x");
    const TrashEntry again = find(*browser.list(), other.path);
    stdfs::remove(other.path);
    EXPECT_TRUE(browser.delete_permanently(again));
    EXPECT_TRUE(stdfs::exists(home_trash() + "/info/other.trashinfo"));
    EXPECT_EQ(browser.delete_permanently(TrashEntry{.path = path("d/other"), .identity = "1:2:3.4"}).error().text_row,
              core::text::not_a_trash_item);
}

TEST_F(TrashBrowserTest, DeletingAFolderDoesNotFollowALinkInside) {
    temp.write_file("keep/precious", "p");
    temp.make_folder("d/tree");
    stdfs::create_directory_symlink(temp / "keep", temp / "d/tree/link");
    ASSERT_TRUE(TrashMover().trash(path("d/tree")));
    ASSERT_TRUE(browser.delete_permanently(browser.list()->at(0)));
    EXPECT_EQ(read_file(temp / "keep/precious"), "p");
}

TEST_F(TrashBrowserTest, RestoringAndDeletingDropTheItemFromTheOriginsRecord) {
    temp.write_file("d/a", "a");
    temp.write_file("d/b", "b");
    ASSERT_TRUE(TrashMover().trash(path("d/a")));
    ASSERT_TRUE(TrashMover().trash(path("d/b")));
    const std::string a = home_trash() + "/files/a", b = home_trash() + "/files/b";
    const std::string store = path("data/explorer/trash-origins.json");
    write_at(store, "{\"" + a + "\":\"1:2\\t/d/a\",\"" + b + "\":\"1:3\\t/d/b\",\"z\":\"9:9\\t/z\"}");
    ASSERT_TRUE(browser.restore(find(*browser.list(), a)));
    EXPECT_EQ(read_file(store), "{\"" + b + "\":\"1:3\\t/d/b\",\"z\":\"9:9\\t/z\"}");
    ASSERT_TRUE(browser.delete_permanently(find(*browser.list(), b)));
    EXPECT_EQ(read_file(store), "{\"z\":\"9:9\\t/z\"}");
}

} // namespace
} // namespace vorna::platform
