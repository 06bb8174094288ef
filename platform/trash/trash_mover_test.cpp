#include "platform/trash/trash_mover.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/trash_home.h"

namespace vorna::platform {
namespace {

// The refusal of a Trash folder that is not the user's own, naming it.
std::string refused_as_not_owned(const std::string& path) {
    return core::text_error(core::ErrorKind::PermissionDenied, core::text::trash_folder_not_owned, {{"path", path}}).message;
}

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::TrashTest;

std::string info_of(const std::string& trash, std::string_view name) {
    return read_file(stdfs::path(trash) / "info" / (std::string(name) + ".trashinfo"));
}

TEST_F(TrashTest, AMissingHomeTrashIsMadePrivateAndTheRecordComesFirst) {
    temp.write_file("d/a.txt", "one");
    TrashMover mover;
    auto ticket = mover.trash(path("d/a.txt"));
    ASSERT_TRUE(ticket) << ticket.error().display_text();
    EXPECT_EQ(ticket->original_path, path("d/a.txt"));
    EXPECT_EQ(ticket->trash_path, home_trash() + "/files/a.txt");
    EXPECT_EQ(read_file(ticket->trash_path), "one");
    EXPECT_FALSE(stdfs::exists(temp / "d/a.txt"));
    for (const std::string& folder : {home_trash(), home_trash() + "/files", home_trash() + "/info"}) {
        EXPECT_EQ(stdfs::status(folder).permissions(), stdfs::perms::owner_all) << folder;
    }
    EXPECT_EQ(stdfs::status(home_trash() + "/info/a.txt.trashinfo").permissions(),
              stdfs::perms::owner_read | stdfs::perms::owner_write);
    const std::string record = info_of(home_trash(), "a.txt");
    EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=" + path("d/a.txt") + "\nDeletionDate=")) << record;
}

TEST_F(TrashTest, SameNamesTakeTheNextFreeNumberAndALeftoverRecordCounts) {
    temp.write_file("d1/a.txt", "1");
    temp.write_file("d2/a.txt", "2");
    temp.write_file("d3/a.txt", "3");
    TrashMover mover;
    ASSERT_TRUE(mover.trash(path("d1/a.txt")));
    ASSERT_TRUE(mover.trash(path("d2/a.txt")));
    // A record whose item is gone still holds its name.
    write_at(home_trash() + "/info/a.txt.2.trashinfo", "[Trash Info]\n");
    auto third = mover.trash(path("d3/a.txt"));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->trash_path, home_trash() + "/files/a.txt.3");
    EXPECT_EQ(read_file(home_trash() + "/files/a.txt.1"), "2");
    EXPECT_NE(info_of(home_trash(), "a.txt.1").find("Path=" + path("d2/a.txt")), std::string::npos);
}

TEST_F(TrashTest, ALinkIsTrashedAsALinkWhileLinksAboveItAreResolved) {
    temp.write_file("real/target.txt", "t");
    stdfs::create_directory_symlink(temp / "real", temp / "via");
    stdfs::create_symlink(temp / "real/target.txt", temp / "real/link");
    TrashMover mover;
    auto ticket = mover.trash(path("via/link"));
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->original_path, path("real/link"));
    EXPECT_TRUE(stdfs::is_symlink(ticket->trash_path));
    EXPECT_EQ(read_file(temp / "real/target.txt"), "t");
    EXPECT_NE(info_of(home_trash(), "link").find("\nPath=" + path("real/link") + "\n"), std::string::npos);
}

TEST_F(TrashTest, TrashAsNamesTheItemAfterItsOrigin) {
    temp.write_file("d/.work/held", "h");
    temp.make_folder("d");
    TrashMover mover;
    auto ticket = mover.trash_as(path("d/.work/held"), path("d/report 1.txt"));
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->trash_path, home_trash() + "/files/report 1.txt");
    EXPECT_NE(info_of(home_trash(), "report 1.txt").find("report%201.txt"), std::string::npos);
}

TEST_F(TrashTest, RefusedMovesLeaveNoRecordBehind) {
    TrashMover mover;
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"/", std::string(core::ui_text(core::UiLanguage::Korean, core::text::path_without_name))},
        {path("d/.."), std::string(core::ui_text(core::UiLanguage::Korean, core::text::path_without_name))},
        {path("d/missing"), ""},
    };
    temp.make_folder("d");
    for (const Case& c : cases) {
        auto refused = mover.trash(c.path);
        ASSERT_FALSE(refused) << c.path;
        if (!c.message.empty()) {
            EXPECT_EQ(refused.error().error.message, c.message);
        }
    }
    EXPECT_FALSE(stdfs::exists(home_trash() + "/info") && !stdfs::is_empty(home_trash() + "/info"));
}

TEST_F(TrashTest, AnItemOnAnotherDeviceIsRefusedWithoutARecord) {
    const auto elsewhere = testing::temp_folder_on_another_device(temp.path());
    if (!elsewhere) GTEST_SKIP() << "no second file system";
    const std::string other = (*elsewhere / "far.txt").string();
    write_at(other, "far");
    auto refused = TrashMover().trash(other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error.text_row, core::text::trash_other_device);
    EXPECT_EQ(refused.error().error.kind, core::ErrorKind::CrossesDevices);
    EXPECT_TRUE(stdfs::is_empty(home_trash() + "/info"));
    EXPECT_EQ(read_file(other), "far");
}

// Asked before a move whether it could take the originals: an item on the
// home trash's device (the trash not made yet) yes, one on another device no,
// and one that cannot be read is left for the Trash itself to refuse.
// An item the trash keeps, or one inside a trashed folder, stays where it is
// with its record: trashing it again would leave the record without its
// item and write one naming the trash as the place to put it back.
TEST_F(TrashTest, WhatTheTrashKeepsIsNotTrashedAgain) {
    temp.write_file("d/t1.txt", "one");
    temp.write_file("d/box/inner.txt", "two");
    TrashMover mover;
    auto file = mover.trash(path("d/t1.txt"));
    auto box = mover.trash(path("d/box"));
    ASSERT_TRUE(file && box);
    const std::string record = info_of(home_trash(), "t1.txt");
    for (const std::string& item : {file->trash_path, box->trash_path + "/inner.txt"}) {
        auto again = mover.trash(item);
        ASSERT_FALSE(again) << item;
        EXPECT_EQ(again.error().error.text_row, core::text::item_in_trash_folder) << item;
    }
    // Reached through a link too.
    stdfs::create_directory_symlink(home_trash() + "/files", temp / "kept");
    EXPECT_FALSE(mover.trash(path("kept/t1.txt")));
    EXPECT_EQ(read_file(file->trash_path), "one");
    EXPECT_EQ(read_file(box->trash_path + "/inner.txt"), "two");
    EXPECT_EQ(info_of(home_trash(), "t1.txt"), record);
    EXPECT_EQ(std::distance(stdfs::directory_iterator(home_trash() + "/info"), stdfs::directory_iterator{}), 2);
}

TEST_F(TrashTest, TheTrashTellsBeforehandWhichItemsItCouldTake) {
    const auto elsewhere = testing::temp_folder_on_another_device(temp.path());
    if (!elsewhere) GTEST_SKIP() << "no second file system";
    temp.write_file("d/near.txt", "near");
    write_at((*elsewhere / "far.txt").string(), "far");
    TrashMover mover;
    ASSERT_FALSE(stdfs::exists(home_trash()));
    EXPECT_TRUE(mover.serves(path("d/near.txt")));
    EXPECT_FALSE(mover.serves((*elsewhere / "far.txt").string()));
    EXPECT_TRUE(mover.serves(path("d/missing.txt")));
    EXPECT_FALSE(stdfs::exists(home_trash())) << "asking makes nothing";
}

TEST_F(TrashTest, AHomeTrashThatIsALinkOrNotOursIsRefused) {
    temp.write_file("d/a.txt", "a");
    make_trash(path("elsewhere"));
    temp.make_folder("home/.local/share");
    stdfs::create_directory_symlink(temp / "elsewhere", home_trash());
    auto linked = TrashMover().trash(path("d/a.txt"));
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().error.message, refused_as_not_owned(home_trash()));
    stdfs::remove(home_trash());

    make_trash(home_trash());
    ASSERT_EQ(::chown((home_trash() + "/info").c_str(), 54321, 54321), 0);
    auto theirs = TrashMover().trash(path("d/a.txt"));
    ASSERT_FALSE(theirs);
    EXPECT_EQ(theirs.error().error.message, refused_as_not_owned(home_trash() + "/info"));
    EXPECT_EQ(read_file(temp / "d/a.txt"), "a");
    EXPECT_TRUE(stdfs::is_empty(temp / "elsewhere/files"));
}

TEST_F(TrashTest, PuttingBackNeverReplacesAndRemakesMissingFolders) {
    temp.write_file("d/sub/a.txt", "old");
    TrashMover mover;
    auto ticket = mover.trash(path("d/sub/a.txt"));
    ASSERT_TRUE(ticket);

    temp.write_file("d/sub/a.txt", "new");
    auto refused = mover.put_back(*ticket);
    ASSERT_FALSE(refused);
    EXPECT_EQ(read_file(temp / "d/sub/a.txt"), "new");
    EXPECT_EQ(read_file(ticket->trash_path), "old");
    EXPECT_FALSE(info_of(home_trash(), "a.txt").empty());

    stdfs::remove_all(temp / "d");
    ASSERT_TRUE(mover.restore(*ticket));
    EXPECT_EQ(read_file(temp / "d/sub/a.txt"), "old");
    EXPECT_FALSE(stdfs::exists(home_trash() + "/info/a.txt.trashinfo"));

    // Only items of the trash are put back: a ticket naming anything else is refused.
    temp.write_file("elsewhere/b.txt", "b");
    const core::TrashTicket forged{path("d/b.txt"), path("elsewhere/b.txt")};
    auto outside = mover.put_back(forged);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().text_row, core::text::not_a_trash_item);
    EXPECT_EQ(read_file(temp / "elsewhere/b.txt"), "b");
}

} // namespace
} // namespace vorna::platform
