// The Trash location's listing and checked actions over a folder-backed Trash.
#include "core/locations/trash_location.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "core/text/kind_names.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

// Items lie in a folder of their own; the listing is a list the test sets,
// with identities from each file's inode and change time. Restore renames
// without replacing; delete removes the file.
class FolderTrashSource final : public TrashSource {
public:
    std::vector<TrashItem> items;
    mutable int listings = 0;
    std::optional<FsError> list_error;

    FsResult<std::vector<TrashItem>> list() const override {
        ++listings;
        if (list_error) return std::unexpected(*list_error);
        return items;
    }
    FsResult<void> restore(const TrashItem& item) const override {
        if (!item.original_path) return os_fail(EINVAL);
        if (::renameat2(AT_FDCWD, item.path.c_str(), AT_FDCWD, item.original_path->c_str(), RENAME_NOREPLACE) != 0) {
            return last_os_fail();
        }
        return {};
    }
    FsResult<void> delete_permanently(const TrashItem& item) const override {
        if (::unlink(item.path.c_str()) != 0) return last_os_fail();
        return {};
    }
};

std::string identity_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_nsec);
}

class TrashLocationTest : public vorna::testing::TempFolderTest {
protected:
    FolderTrashSource trash;

    // Puts a file named `name` from `origin` into the Trash folder as `stored`.
    TrashItem put(std::string_view stored, std::string_view name, std::string_view origin) {
        const auto path = temp.write_file("trash/" + std::string(stored), std::string(name));
        TrashItem item{.deleted_at = 1700000000.5,
                       .path = path.string(),
                       .name = std::string(name),
                       .original_path = (temp / origin / name).string(),
                       .identity = identity_of(path)};
        temp.make_folder(std::string(origin));
        trash.items.push_back(item);
        return item;
    }
};

TEST_F(TrashLocationTest, ItemsAreListedUnderTheirFormerNames) {
    const TrashItem dotted = put(".profile.2", ".profile", "home");
    const TrashItem report = put("report.pdf", "report.pdf", "docs");
    trash.items.push_back({.path = (temp / "trash" / "vanished.txt").string(), .name = "vanished.txt"});
    const auto listed = list_trash(UiLanguage::English, trash);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3U);
    const Entry& first = (*listed)[0];
    EXPECT_EQ(first.name(), ".profile");
    EXPECT_FALSE(first.hidden);
    EXPECT_EQ(first.path, dotted.path);
    EXPECT_EQ(first.added(), 1700000000.5);
    EXPECT_EQ(first.size, std::string(".profile").size());
    EXPECT_EQ(*first.original_location(), (temp / "home").string());
    EXPECT_EQ(*first.trash_identity(), *dotted.identity);
    EXPECT_EQ(kind_name_ko((*listed)[1].kind_label, (*listed)[1].name()), "PDF 문서");
    EXPECT_EQ((*listed)[1].name(), "report.pdf");
    // The former name is the item's own, not its place in the Trash: it stays
    // when the entry is given another path.
    Entry moved = first;
    moved.path = (temp / "trash" / "other").string();
    EXPECT_EQ(moved.name(), ".profile");
    // Gone from the disk: still listed, as a file.
    EXPECT_TRUE((*listed)[2].is_file);
    EXPECT_FALSE((*listed)[2].original_location());
    (void)report;
}

TEST_F(TrashLocationTest, AnUnreadableTrashIsOneSentence) {
    trash.list_error = FsError::os(EACCES);
    const auto denied = list_trash(UiLanguage::English, trash);
    ASSERT_FALSE(denied);
    EXPECT_TRUE(denied.error().starts_with("The Trash could not be read. Access to the Trash was denied.")) << denied.error();
    EXPECT_TRUE(denied.error().ends_with("(You do not have permission. (Permission denied, os error 13))"))
        << denied.error();
    trash.list_error = FsError::os(EIO);
    EXPECT_EQ(list_trash(UiLanguage::English, trash).error(),
              "The Trash could not be read. (The storage could not be read or written. (Input/output error, os error 5))");

    // An action whose listing fails fails whole, named after the Trash, in the window's language.
    const auto outcome = restore_from_trash(UiLanguage::German, trash, Strings{"/x"});
    EXPECT_EQ(outcome,
              (TrashOutcome{{{"Papierkorb",
                              "Der Speicher konnte nicht gelesen oder beschrieben werden. (Input/output error, os error 5)"}},
                            0}));
}

TEST_F(TrashLocationTest, DeleteActsOnlyOnTheItemTheUserSaw) {
    const TrashItem kept = put("a.txt", "a.txt", "o");
    const TrashItem replaced = put("b.txt", "b.txt", "o");
    const TrashItem blank = put("c.txt", "c.txt", "o");
    trash.items[2].identity = "";
    TrashItem seen_replaced = replaced;
    seen_replaced.identity = "an older identity";
    const TrashItem put_back{.path = (temp / "trash" / "restored-elsewhere.txt").string(), .name = "x"};

    const auto outcome = delete_from_trash(UiLanguage::English, trash,
                                           std::vector<TrashItem>{put_back, seen_replaced, blank, kept});
    const std::string changed = "The item in the Trash has changed, so it was not deleted.";
    EXPECT_EQ(outcome, (TrashOutcome{{{"restored-elsewhere.txt", "The item was not found in the Trash."},
                                      {"b.txt", changed},
                                      {"c.txt", changed}},
                                     1}));
    EXPECT_FALSE(std::filesystem::exists(kept.path));
    EXPECT_TRUE(std::filesystem::exists(replaced.path));
    EXPECT_TRUE(std::filesystem::exists(blank.path));

    // Restore asks for no identity, so the blank one still goes back.
    EXPECT_EQ(restore_from_trash(UiLanguage::English, trash, Strings{blank.path}), (TrashOutcome{{}, 1}));
    EXPECT_TRUE(std::filesystem::exists(*blank.original_path));
}

TEST_F(TrashLocationTest, RestoreNeverReplacesAndGoesOnWithTheRest) {
    const TrashItem taken = put("a.txt", "a.txt", "o");
    const TrashItem free = put("b.txt", "b.txt", "o");
    temp.write_file("o/a.txt", "already here");
    const auto outcome = restore_from_trash(UiLanguage::Korean, trash, Strings{taken.path, free.path});
    EXPECT_EQ(outcome, (TrashOutcome{{{"a.txt", "원래 위치에 같은 이름의 항목이 있습니다."}}, 1}));
    EXPECT_EQ(vorna::testing::read_file(*taken.original_path), "already here");
    EXPECT_TRUE(std::filesystem::exists(taken.path));
    EXPECT_EQ(vorna::testing::read_file(*free.original_path), "b.txt");
}

TEST_F(TrashLocationTest, EmptyingListsTwiceAndRepeatedPathsActOnTheFirst) {
    EXPECT_EQ(empty_trash(UiLanguage::English, trash), TrashOutcome{});
    EXPECT_EQ(trash.listings, 2);

    const TrashItem first = put("a.txt", "first", "o");
    TrashItem twin = first;
    twin.name = "second";
    twin.identity = "other";
    trash.items.push_back(twin);
    const auto outcome = delete_from_trash(UiLanguage::English, trash, std::vector<TrashItem>{twin});
    EXPECT_EQ(outcome.failures, (std::vector<TrashFailure>{{"first", "The item in the Trash has changed, so it was not deleted."}}));
    EXPECT_TRUE(std::filesystem::exists(first.path));

    trash.items.pop_back();
    trash.listings = 0;
    EXPECT_EQ(empty_trash(UiLanguage::English, trash), (TrashOutcome{{}, 1}));
    EXPECT_EQ(trash.listings, 2);
    EXPECT_FALSE(std::filesystem::exists(first.path));
}

} // namespace
} // namespace vorna::core
