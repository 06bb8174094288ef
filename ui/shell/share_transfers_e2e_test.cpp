// The real program copying and moving onto and off the WebDAV and SMB shares
// of the test's own loopback servers, which ask for a user and password,
// driven as a person drives it (signed in through Connect to Server, rows
// clicked, Ctrl+C, Ctrl+X and Ctrl+V, the sidebar's share rows): a folder tree
// arrives on each server byte for byte, copied and moved, an SMB copy keeps
// its modification time on the server, and a file moved off a share, whose
// volume has no Trash, goes from the server only once the user confirms it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "testing/shares_in_the_window.h"
#include "testing/tree_contents.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

// A small tree with a nested folder, an empty one and bytes no text has.
void make_tree(const fs::path& root) {
    fs::create_directories(root / "inner" / "deeper");
    fs::create_directories(root / "empty");
    std::ofstream(root / "a.txt") << "alpha " << root.filename().string();
    std::ofstream(root / "inner" / "b.txt") << "beta";
    std::string bytes;
    for (int i = 0; i < 70'000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 251));
    std::ofstream(root / "inner" / "deeper" / "c.bin", std::ios::binary) << bytes;
}

// Whether a work folder is left anywhere below the folder.
bool work_folder_below(const fs::path& root) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->path().filename().string().starts_with(".vorna-work-")) return true;
    return false;
}

class ShareTransfersInTheWindow : public SharesInTheWindow {};

TEST_F(ShareTransfersInTheWindow, AFolderTreeIsCopiedAndMovedOntoEachShareByteForByte) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const fs::path up = start / "up";
    make_tree(up / "tree");
    std::ofstream(up / "dated.txt") << "dated";
    const struct timespec dated[2] = {{1'590'000'000, 0}, {1'580'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (up / "dated.txt").c_str(), dated, AT_SYMLINK_NOFOLLOW), 0);
    fs::create_directories(temp / "pristine");
    for (const Share& each : both(shares)) {
        make_tree(up / ("moving-" + each.tag));
        fs::copy(up / ("moving-" + each.tag), temp / "pristine" / each.tag, fs::copy_options::recursive);
        std::ofstream(each.share.served / each.marker()) << "marker";
    }
    const std::string id = open_window(up);
    ASSERT_FALSE(id.empty());
    ASSERT_NO_FATAL_FAILURE(sign_in_to_both(id, shares, "tree"));

    for (const Share& each : both(shares)) {
        SCOPED_TRACE(each.share.address);
        const std::string marker = each.marker();
        const fs::path served = each.share.served;

        select_row(id, "tree");
        ASSERT_TRUE(key("ctrl+c"));
        open_share(id, each.label, marker);
        ASSERT_TRUE(key("ctrl+v"));
        EXPECT_TRUE(eventually([&] { return vorna::testing::tree_contents(served / "tree") == vorna::testing::tree_contents(up / "tree"); }))
            << output() << read_text(temp / "shares" / "nginx" / "error.log");
        go_back("tree");

        const std::string moving = "moving-" + each.tag;
        select_row(id, moving);
        ASSERT_TRUE(key("ctrl+x"));
        open_share(id, each.label, marker);
        ASSERT_TRUE(key("ctrl+v"));
        EXPECT_TRUE(eventually([&] { return !fs::exists(up / moving); })) << output();
        EXPECT_EQ(vorna::testing::tree_contents(served / moving), vorna::testing::tree_contents(temp / "pristine" / each.tag));
        EXPECT_TRUE(eventually([&] { return shown(row_named(moving)); })) << output();
        go_back("tree");
        // The rows below the moved one have moved up before the next is clicked.
        EXPECT_TRUE(eventually([&] { return !shown(row_named(moving)); })) << output();
        EXPECT_FALSE(work_folder_below(served));
    }

    // The SMB server keeps the file's date; the WebDAV one cannot keep any.
    const vorna::testing::LoopbackShare smb = shares.smb();
    select_row(id, "dated.txt");
    ASSERT_TRUE(key("ctrl+c"));
    open_share(id, "share on 127.0.0.1", "marker-smb.txt");
    ASSERT_TRUE(key("ctrl+v"));
    EXPECT_TRUE(eventually([&] { return shown(row_named("dated.txt")) && !work_folder_below(smb.served); }))
        << output();
    struct stat st{};
    ASSERT_EQ(::stat((smb.served / "dated.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'580'000'000);
    EXPECT_EQ(read_text(smb.served / "dated.txt"), "dated");
}

TEST_F(ShareTransfersInTheWindow, AFileMovedOffEachShareIsGoneFromTheServerOnceTheMoveIsConfirmed) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    for (const Share& each : both(shares)) {
        std::ofstream(each.share.served / ("away-" + each.tag + ".txt")) << "away " << each.tag;
        std::ofstream(each.share.served / each.marker()) << "marker";
    }
    const std::string id = open_window(start);
    ASSERT_FALSE(id.empty());
    ASSERT_NO_FATAL_FAILURE(sign_in_to_both(id, shares, "note.txt"));
    const auto asks = asks_to_delete_permanently;

    for (const Share& each : both(shares)) {
        SCOPED_TRACE(each.share.address);
        const std::string name = "away-" + each.tag + ".txt";
        const fs::path on_server = each.share.served / name;

        // Asked first; cancelled, nothing is copied and nothing deleted.
        ASSERT_NO_FATAL_FAILURE(cut_from_share_and_paste(id, each, name, "note.txt"));
        EXPECT_TRUE(shown([](const DumpNode& n) {
            return n.element_id == "delete-message" &&
                   n.label == "This item cannot be moved to the Trash: its volume has no Trash. The original will be "
                              "deleted permanently once its copy is in place.";
        })) << output();
        screenshot(mapped_window, each.tag + "-move-asks.png");
        click_settled_node(id, [](const DumpNode& n) { return n.element_id == "dialog-cancel"; });
        EXPECT_TRUE(eventually([&] { return !shown(asks); })) << output();
        EXPECT_FALSE(fs::exists(start / name));
        EXPECT_EQ(read_text(on_server), "away " + each.tag);

        // Confirmed, the copy arrives and then the original leaves the server.
        ASSERT_TRUE(key("ctrl+v"));
        ASSERT_TRUE(find_node(asks)) << output();
        click_settled_node(id, asks);
        EXPECT_TRUE(eventually([&] { return !fs::exists(on_server); })) << output();
        EXPECT_EQ(read_text(start / name), "away " + each.tag);
        EXPECT_TRUE(eventually([&] { return shown(row_named(name)); })) << output();
        EXPECT_FALSE(shown([](const DumpNode& n) { return n.label.starts_with("The copy was created"); }))
            << output();
        EXPECT_FALSE(work_folder_below(each.share.served));
    }
}

} // namespace
} // namespace vorna::ui::e2e
