#include "core/transfer/put_back.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace stdfs = std::filesystem;

class PutBackTest : public vorna::testing::TempFolderTest {
protected:
    std::string folder = temp.make_folder("folder").string();
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};

    // An item moved aside into a work folder beside it, as before the Trash takes it.
    WorkFolder set_aside(std::string_view name) {
        auto handle = DirHandle::open(os, folder);
        EXPECT_TRUE(handle);
        auto work = WorkFolder::create_in(*handle);
        EXPECT_TRUE(work);
        const std::string entry(name);
        EXPECT_EQ(::renameat(work->target_fd(), entry.c_str(), work->work_fd(), entry.c_str()), 0);
        return std::move(*work);
    }
};

TEST_F(PutBackTest, IntoPlaceReturnsTheEarlierErrorOnceTheItemIsBack) {
    temp.write_file("folder/item", "mine");
    const FsError earlier = FsError::with_message(ErrorKind::Other, "trash refused");
    {
        WorkFolder work = set_aside("item");
        EXPECT_FALSE(stdfs::exists(temp / "folder" / "item"));
        EXPECT_EQ(put_back_into_place(work, "item", folder, earlier).error(), earlier);

        ::renameat(work.target_fd(), "item", work.work_fd(), "item");
        EXPECT_TRUE(put_back_into_place(work, "item", folder, std::nullopt));
    }
    EXPECT_EQ(vorna::testing::read_file(temp / "folder" / "item"), "mine");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(folder), stdfs::directory_iterator()), 1);
}

TEST_F(PutBackTest, IntoPlaceKeepsTheItemWhenItsNameWasTaken) {
    temp.write_file("folder/item", "mine");
    std::string held;
    {
        WorkFolder work = set_aside("item");
        held = folder + "/" + work.name() + "/item";
        temp.write_file("folder/item", "new");
        auto failed = put_back_into_place(work, "item", folder, FsError::with_message(ErrorKind::Other, "first"));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, ErrorKind::AlreadyExists);
        const std::string& text = failed.error().message;
        EXPECT_TRUE(text.starts_with("원래 자리로 돌려놓지 못해 항목을 작업 폴더(" + held + ")에 보존했습니다.\n")) << text;
        EXPECT_TRUE(text.ends_with("\nfirst")) << text;

        // The work folder itself vanished: the failure still names where the item was kept.
        stdfs::rename(temp / "folder", temp / "moved");
        stdfs::remove_all(temp / "moved" / stdfs::path(held).parent_path().filename());
        auto unknown = put_back_into_place(work, "item", folder, std::nullopt);
        ASSERT_FALSE(unknown);
        EXPECT_NE(unknown.error().message.find("작업 폴더(" + held + ")"), std::string::npos)
            << unknown.error().message;
        EXPECT_EQ(unknown.error().kind, ErrorKind::NotFound);
        stdfs::rename(temp / "moved", temp / "folder");
    }
    EXPECT_EQ(vorna::testing::read_file(temp / "folder" / "item"), "new");
}

TEST_F(PutBackTest, HeldItemGoesBackByPathOrStaysWithTheReason) {
    temp.write_file("folder/.work/item", "mine");
    const HeldItem held{.held_path = folder + "/.work/item", .work_folder = folder + "/.work", .prefix = "File:1"};

    temp.write_file("folder/item", "new");
    auto kept = put_back_held_item(held, folder + "/item", disk);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->held_path, held.held_path);
    EXPECT_EQ(kept->prefix, held.prefix);
    ASSERT_TRUE(kept->error);
    EXPECT_EQ(kept->error->kind, ErrorKind::AlreadyExists);
    EXPECT_TRUE(kept->error->message.starts_with("원래 자리로 돌려놓지 못해 항목을 " + held.held_path +
                                                 "에 보존했습니다.\n"));
    EXPECT_EQ(vorna::testing::read_file(temp / "folder" / "item"), "new");
    EXPECT_EQ(vorna::testing::read_file(held.held_path), "mine");

    stdfs::remove(temp / "folder" / "item");
    EXPECT_FALSE(put_back_held_item(held, folder + "/item", disk));
    EXPECT_EQ(vorna::testing::read_file(temp / "folder" / "item"), "mine");
    EXPECT_FALSE(stdfs::exists(held.work_folder)) << "the emptied work folder is removed";
}

} // namespace
} // namespace vorna::core
