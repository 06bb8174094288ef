// The real program pasting a folder of a thousand files and about 50 MB, in
// nested folders, onto the WebDAV and SMB shares of the test's own loopback
// servers, which ask for a user and password, signed in through Connect to
// Server as a person would: the tree arrives byte for byte on each server,
// with its dates on SMB, and moved onto WebDAV it leaves its folder once it
// stands there whole. And a WebDAV server that stops answering part-way:
// Cancel ends the row at once, a copy left to itself fails with a sentence
// that says the server stopped answering, the window answers all the while,
// and once the server answers again the share takes the tree whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "testing/shares_in_the_window.h"
#include "testing/tree_contents.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

// Ten folders of ten folders of ten small files, each file dated on its own,
// and four large files among them: 1,004 files, about 50 MB. Every byte
// follows from the file's place.
struct LargeTree {
    static constexpr int small_files = 1000;
    static constexpr int files = small_files + 4;
    static constexpr std::size_t large_size = std::size_t{12} << 20;
};

void make_large_tree(const fs::path& root) {
    for (int i = 0; i < LargeTree::files; ++i) {
        const fs::path folder = root / ("part " + std::to_string(i / 100 % 10)) / ("set-" + std::to_string(i / 10 % 10));
        fs::create_directories(folder);
        const bool small = i < LargeTree::small_files;
        const fs::path file = folder / (small ? "note-" + std::to_string(i) + ".txt" : "large-" + std::to_string(i) + ".bin");
        std::string bytes;
        if (small) {
            bytes = "note " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(900 + i * 3 % 2000), 'a' + i % 26);
        } else {
            bytes.resize(LargeTree::large_size);
            for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 2654435761u + i) >> 13);
        }
        std::ofstream(file, std::ios::binary) << bytes;
        const std::int64_t dated = 1'400'000'000 + 3'607 * static_cast<std::int64_t>(i);
        const struct timespec times[2] = {{dated, 0}, {dated, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// The modification time of each file below the folder, by relative path.
std::map<std::string, std::int64_t> dates_of(const fs::path& root) {
    std::map<std::string, std::int64_t> dates;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st{};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &st) == 0)
            dates[fs::relative(entry.path(), root).string()] = st.st_mtim.tv_sec;
    }
    return dates;
}

// The local folder's own file: the share's listing, which comes to hold a
// "tree" too, is never taken for it.
constexpr const char* local_marker = "local.txt";

using LargeTreeOnShares = SharesInTheWindow;
using vorna::testing::holds_work_folder;

TEST_F(LargeTreeOnShares, AThousandFilesInNestedFoldersArriveOnEachShareByteForByte) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const fs::path up = start / "up";
    make_large_tree(up / "tree");
    std::ofstream(up / local_marker) << "m";
    for (const Share& each : both(shares)) std::ofstream(each.share.served / each.marker()) << "m";
    const std::string id = open_window(up);
    ASSERT_FALSE(id.empty());
    ASSERT_NO_FATAL_FAILURE(sign_in_to_both(id, shares, local_marker));

    for (const Share& each : both(shares)) {
        SCOPED_TRACE(each.share.address);
        const fs::path served = each.share.served;
        select_row(id, "tree");
        ASSERT_TRUE(key("ctrl+c"));
        open_share(id, each.label, each.marker());
        const auto pasted = std::chrono::steady_clock::now();
        ASSERT_TRUE(key("ctrl+v"));
        // Done once the tree stands at its name and its work folder has gone.
        ASSERT_TRUE(eventually([&] { return fs::exists(served / "tree") && !holds_work_folder(served); }))
            << output() << vorna::testing::files_in_tree(served / "tree") << " files arrived";
        std::printf("%s: %d files pasted in %.1f s\n", each.tag.c_str(), LargeTree::files,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - pasted).count());
        EXPECT_EQ(vorna::testing::files_in_tree(served / "tree"), std::size_t{LargeTree::files});
        EXPECT_TRUE(vorna::testing::tree_contents(served / "tree") == vorna::testing::tree_contents(up / "tree")) << "the tree arrives byte for byte";
        // The SMB server keeps each file's date; the WebDAV one can keep none.
        if (each.tag == "smb") {
            const auto got = dates_of(served / "tree");
            std::vector<std::string> misdated;
            for (const auto& [name, date] : dates_of(up / "tree"))
                if (!got.contains(name) || got.at(name) != date) misdated.push_back(name);
            EXPECT_EQ(misdated, std::vector<std::string>{});
        }
        go_back(local_marker);
    }

    // Moved onto the WebDAV share, into a folder there, the tree leaves its
    // own folder once it stands there whole.
    const fs::path dav = shares.dav().served;
    fs::create_directory(dav / "moved");
    fs::permissions(dav / "moved", fs::perms::all);
    select_row(id, "tree");
    ASSERT_TRUE(key("ctrl+x"));
    open_share(id, "dav on 127.0.0.1", "moved");
    select_row(id, "moved");
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: moved"; })) << output();
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(eventually([&] { return !fs::exists(up / "tree") && !holds_work_folder(dav / "moved"); })) << output();
    EXPECT_TRUE(vorna::testing::tree_contents(dav / "moved" / "tree") == vorna::testing::tree_contents(dav / "tree")) << "the tree arrives byte for byte";
    EXPECT_EQ(read_text(shares.dav_requests()).find("\"MOVE "), std::string::npos)
        << "the WebDAV server is asked for no rename";
}

TEST_F(LargeTreeOnShares, AServerThatStopsAnsweringEndsTheCopyWhileTheWindowAnswers) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    struct Resume {
        const vorna::testing::LoopbackShares& shares;
        ~Resume() { shares.set_answering(true); }
    } resume{shares};
    const fs::path up = start / "up";
    make_large_tree(up / "tree");
    std::ofstream(up / local_marker) << "m";
    const vorna::testing::LoopbackShare dav = shares.dav();
    const fs::path copy = dav.served / "tree";
    const Share on_dav = both(shares).front();
    std::ofstream(dav.served / on_dav.marker()) << "m";
    const std::string id = open_window(up);
    ASSERT_FALSE(id.empty());
    ASSERT_NO_FATAL_FAILURE(sign_in(id, shares, dav, on_dav.marker()));
    go_back(local_marker);
    select_row(id, "tree");
    ASSERT_TRUE(key("ctrl+c"));
    open_share(id, on_dav.label, on_dav.marker());
    const auto row_is = [&](const std::string& state) {
        return eventually([&] {
            return shown([&](const DumpNode& n) {
                return n.element_id.starts_with("transfer-row-") && n.label == "Copy 'tree'" && n.value == state;
            });
        });
    };
    // Pasted, and stopped once part of the tree is on the server.
    const auto paste_and_stop = [&] {
        if (!key("ctrl+v") || !eventually([&] { return vorna::testing::files_in_tree(copy) >= 50; })) return false;
        shares.set_answering(false);
        return vorna::testing::files_in_tree(copy) < std::size_t{LargeTree::files};
    };
    const auto taken_away_once_answering = [&] {
        shares.set_answering(true);
        EXPECT_TRUE(eventually([&] { return !fs::exists(copy) && !holds_work_folder(dav.served); }))
            << vorna::testing::files_in_tree(copy) << " files left\n" << output();
    };

    // Cancelled while its thread waits on the server, the row ends at once.
    ASSERT_TRUE(paste_and_stop()) << output();
    click_settled_node(id, id_is("status:transfer"));
    ASSERT_TRUE(row_is("Transferring")) << output();
    const auto cancel = find_node([](const DumpNode& n) { return n.element_id.starts_with("transfer-cancel-"); });
    ASSERT_TRUE(cancel) << output();
    click_node(id, id_is(cancel->element_id));
    ASSERT_TRUE(row_is("Cancelled")) << output();
    screenshot(mapped_window, "stalled-copy-cancelled.png");
    ASSERT_TRUE(key("Escape"));
    taken_away_once_answering();

    // Left to itself, it fails with the reason, and the window answers
    // meanwhile: it lists the local folder it goes back to.
    ASSERT_TRUE(paste_and_stop()) << output();
    go_back(local_marker);
    const std::string stopped = "The share's server stopped answering, so this item could not be transferred. "
                                "Nothing was lost: the original is as it was. Try again once the server answers.";
    ASSERT_TRUE(eventually([&] {
        return shown([&](const DumpNode& n) {
            return n.element_id == "message-detail" && n.label.find(stopped) != std::string::npos;
        });
    })) << output();
    screenshot(mapped_window, "stalled-copy-failed.png");
    click_settled_node(id, id_is("dialog-confirm"));
    taken_away_once_answering();

    // The share still serves: the tree arrives whole.
    open_share(id, on_dav.label, on_dav.marker());
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(eventually([&] { return fs::exists(copy) && !holds_work_folder(dav.served); })) << output();
    EXPECT_TRUE(vorna::testing::tree_contents(copy) == vorna::testing::tree_contents(up / "tree")) << "the tree arrives byte for byte";
}

} // namespace
} // namespace vorna::ui::e2e
