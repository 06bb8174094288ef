// The real program and the test's own password-protected loopback shares,
// signed in through Connect to Server: Undo after a move off a share that
// deleted its original for good says the move cannot be undone and leaves
// the work before it alone; Compare and Sync onto SMB keeps the files' times
// on the server, and onto WebDAV renames nothing there; and what the window
// says when the WebDAV server dies during an upload, or refuses to move a
// folder within itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/shares_in_the_window.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

class ShareUndoInTheWindow : public SharesInTheWindow {
protected:
    // The message sheet whose detail holds `text`.
    static auto message_with(std::string text) {
        return [text](const DumpNode& n) {
            return n.element_id == "message-detail" && n.label.find(text) != std::string::npos;
        };
    }
    // The address bar's crumb of the folder the pane shows.
    static auto crumb_of(std::string folder) {
        return [folder](const DumpNode& n) {
            return n.element_id.starts_with("crumb:") && n.label.find(folder) != std::string::npos;
        };
    }
    void close_message(const std::string& window) {
        click_settled_node(window, id_is("dialog-confirm"));
        EXPECT_TRUE(eventually([&] { return !shown(id_is("message-detail")); })) << output();
    }
    // The window on `left` (which holds a.txt), signed in to `share`, whose
    // root holds marker.txt; Compare and Sync with the share's folder typed
    // as the right one plans `planned` ("4 to copy") and is started.
    void sync_onto(const vorna::testing::LoopbackShares& shares, const vorna::testing::LoopbackShare& share,
                   const fs::path& left, const std::string& planned) {
        const std::string id = open_window(left);
        ASSERT_FALSE(id.empty());
        ASSERT_NO_FATAL_FAILURE(sign_in(id, shares, share, "marker.txt"));
        go_back("a.txt");
        click_settled_node(id, id_is("cmd:storage"));
        click_settled_node(id, id_is("storage-sync"));
        ASSERT_TRUE(find_node(id_is("sync-compare"))) << output();
        ASSERT_TRUE(xdotool({"type", "--delay", "5", share.mounted.string()}) && key("Return"));
        ASSERT_TRUE(find_node([&](const DumpNode& n) { return n.element_id == "sync-planned" && n.label == planned; }))
            << output() << label_now("sync-planned");
        click_settled_node(id, id_is("sync-apply"));
    }
};

constexpr std::string_view cannot_undo =
    "The last move cannot be undone: its originals were deleted permanently once their copies were in place. "
    "Nothing was changed.";

// Before the move, a copy into the folder "inner"; the move off the share
// deletes its original for good once confirmed. Ctrl+Z then says the move
// cannot be undone and leaves the earlier copy where it is, however often
// it is pressed.
TEST_F(ShareUndoInTheWindow, UndoAfterAMoveOffAShareSaysItCannotBeUndoneAndGoesNoFurtherBack) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    for (const Share& each : both(shares)) {
        std::ofstream(each.share.served / ("away-" + each.tag + ".txt")) << "away " << each.tag;
        std::ofstream(each.share.served / each.marker()) << "marker";
        std::ofstream(start / ("earlier-" + each.tag + ".txt")) << "earlier " << each.tag;
    }
    const std::string id = open_window(start);
    ASSERT_FALSE(id.empty());
    ASSERT_NO_FATAL_FAILURE(sign_in_to_both(id, shares, "note.txt"));

    for (const Share& each : both(shares)) {
        SCOPED_TRACE(each.share.address);
        const std::string earlier = "earlier-" + each.tag + ".txt";
        select_row(id, earlier);
        ASSERT_TRUE(key("ctrl+c"));
        select_row(id, "inner");
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(find_node(crumb_of("inner"))) << output();
        ASSERT_TRUE(key("ctrl+v"));
        ASSERT_TRUE(eventually([&] { return fs::exists(start / "inner" / earlier); })) << output();
        ASSERT_TRUE(find_node(row_named(earlier))) << output();
        go_back("note.txt");

        const std::string name = "away-" + each.tag + ".txt";
        ASSERT_NO_FATAL_FAILURE(cut_from_share_and_paste(id, each, name, "note.txt"));
        click_settled_node(id, asks_to_delete_permanently);
        ASSERT_TRUE(eventually([&] { return !fs::exists(each.share.served / name); })) << output();
        ASSERT_TRUE(find_node(row_named(name))) << output();

        for (int press = 0; press < 2; ++press) {
            ASSERT_TRUE(key("ctrl+z"));
            // An Undo that went further back sends the earlier copy to the Trash.
            ASSERT_TRUE(eventually([&] {
                return shown(message_with(std::string(cannot_undo))) || !fs::exists(start / "inner" / earlier);
            })) << output();
            ASSERT_TRUE(fs::exists(start / "inner" / earlier)) << "press " << press;
            ASSERT_TRUE(find_node(message_with(std::string(cannot_undo)))) << output();
            screenshot(mapped_window, each.tag + "-undo-refused.png");
            close_message(id);
            EXPECT_EQ(read_text(start / "inner" / earlier), "earlier " + each.tag);
            EXPECT_EQ(read_text(start / name), "away " + each.tag);
        }
    }
}

// Compare and Sync from a local folder onto the SMB share (its folder typed
// as the right one) copies the missing files, a thousand of them in a tree,
// with their own modification times, which the server keeps, as Paste does.
TEST_F(ShareUndoInTheWindow, CompareAndSyncOntoSmbKeepsTheFilesTimesOnTheServer) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare smb = shares.smb();
    std::ofstream(smb.served / "marker.txt") << "marker";
    const fs::path left = start / "dated";
    struct Dated {
        std::string path;
        time_t modified;
    };
    std::vector<Dated> files = {{"a.txt", 1'580'000'000}, {"b.txt", 1'580'000'100}, {"sub/c.txt", 1'580'000'200},
                                {"sub/deeper/d.txt", 1'580'000'300}};
    for (int i = 0; i < 1000; ++i)
        files.push_back({"many/" + std::to_string(i % 10) + "/" + std::to_string(i) + ".txt", 1'570'000'000 + i});
    for (const Dated& file : files) {
        fs::create_directories((left / file.path).parent_path());
        std::ofstream(left / file.path) << "text of " << file.path;
        const struct timespec times[2] = {{1'590'000'000, 0}, {file.modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (left / file.path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    ASSERT_NO_FATAL_FAILURE(sync_onto(shares, smb, left, "4 to copy"));
    // A loaded machine copies the thousand files slowly: the sync is waited for while it
    // gets on (files written on the share, whether staged or at their places, and then the
    // sheet's word that it ended), and every file has its time once it ended.
    const auto ended = [](const DumpNode& n) {
        return n.element_id == "sync-notice" && n.label == "4 items copied. Compare again to check the result.";
    };
    const auto arrived = [&] {
        return std::ranges::count_if(
            files, [&](const Dated& file) { return read_text(smb.served / file.path) == "text of " + file.path; });
    };
    const auto written_anywhere = [&] {
        long long count = 0;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(smb.served, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error)) ++count;
        return count;
    };
    const auto progress = [&] { return written_anywhere() + (shown(ended) ? 1 : 0); };
    const long long marker = 1;
    ASSERT_TRUE(vorna::testing::eventually_reaches(progress, static_cast<long long>(files.size()) + marker + 1))
        << arrived() << " of " << files.size() << " in place\n" << output() << label_now("sync-notice");
    ASSERT_TRUE(find_node(ended)) << output() << label_now("sync-notice");
    std::vector<std::string> redated; // files the server dates otherwise
    for (const Dated& file : files) {
        EXPECT_EQ(read_text(smb.served / file.path), "text of " + file.path);
        struct stat st{};
        ASSERT_EQ(::stat((smb.served / file.path).c_str(), &st), 0) << file.path;
        if (st.st_mtim.tv_sec != file.modified) redated.push_back(file.path);
    }
    EXPECT_EQ(redated.size(), 0u) << "of " << files.size() << ", the first " << (redated.empty() ? "" : redated[0]);
}

// Compare and Sync from a local folder onto the WebDAV share, which holds
// half the files of each folder of "many" already: the share's bridge would
// stall after a few dozen renames and cannot rename a folder, so each of the
// 503 items is written at its place with no MOVE, and the sheet says how
// many were copied once the thousand files are there byte for byte.
TEST_F(ShareUndoInTheWindow, CompareAndSyncOntoWebDavWritesEachItemInPlace) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare dav = shares.dav();
    std::ofstream(dav.served / "marker.txt") << "marker";
    const fs::path left = start / "tree";
    std::vector<std::string> files = {"a.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"};
    for (int i = 0; i < 1000; ++i) files.push_back("many/" + std::to_string(i % 10) + "/" + std::to_string(i) + ".txt");
    for (std::size_t i = 0; i < files.size(); ++i) {
        fs::create_directories((left / files[i]).parent_path());
        std::ofstream(left / files[i]) << "text of " << files[i];
        if (files[i].starts_with("many/") && (i - 4) / 10 % 2 == 0) {
            fs::create_directories((dav.served / files[i]).parent_path());
            std::ofstream(dav.served / files[i]) << "text of " << files[i];
        }
    }
    ASSERT_NO_FATAL_FAILURE(sync_onto(shares, dav, left, "503 to copy"));
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "sync-notice" && n.label == "503 items copied. Compare again to check the result.";
    })) << output() << label_now("sync-notice");
    for (const std::string& file : files) EXPECT_EQ(read_text(dav.served / file), "text of " + file) << file;
    EXPECT_EQ(read_text(shares.dav_requests()).find("\"MOVE "), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(dav.served))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-")) << entry.path();
}

// A large file copied onto the WebDAV share whose server ends while the file
// is on its way: the window says the share was disconnected and that
// nothing was lost; the original is as it was.
TEST_F(ShareUndoInTheWindow, AnUploadWhoseWebDavServerDiesSaysTheShareWasDisconnected) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare dav = shares.dav();
    std::ofstream(dav.served / "marker.txt") << "marker";
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 7919) % 251);
    {
        std::ofstream big(start / "big.bin", std::ios::binary);
        for (int mib = 0; mib < 256; ++mib) big << chunk;
    }
    const std::string id = open_window(start);
    ASSERT_FALSE(id.empty());
    ASSERT_NO_FATAL_FAILURE(sign_in(id, shares, dav, "marker.txt"));
    go_back("note.txt");

    select_row(id, "big.bin");
    ASSERT_TRUE(key("ctrl+c"));
    open_share(id, "dav on 127.0.0.1", "marker.txt");
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(eventually([&] {
        std::error_code error;
        return !fs::is_empty(shares.dav_uploads(), error) && !error;
    })) << output();
    shares.stop_dav_server();
    const auto said = find_node(id_is("message-detail"));
    ASSERT_TRUE(said) << output();
    EXPECT_EQ(said->label, "big.bin: The share was disconnected, so this item could not be transferred. Nothing was "
                           "lost: the original is as it was. Connect to the server again, then try again.");
    screenshot(mapped_window, "dav-upload-disconnected.png");
    EXPECT_EQ(fs::file_size(start / "big.bin"), std::uintmax_t{256} << 20);
}

// A folder moved into another folder of the same WebDAV share, which this
// server refuses: the window says the server cannot move folders within
// itself, that nothing was lost and what can be done; the folder is whole.
TEST_F(ShareUndoInTheWindow, AFolderMovedWithinTheWebDavShareSaysTheServerCannotMoveFoldersWithinItself) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare dav = shares.dav();
    fs::create_directories(dav.served / "box" / "inner");
    fs::create_directories(dav.served / "shelf");
    std::ofstream(dav.served / "box" / "a.txt") << "alpha";
    std::ofstream(dav.served / "box" / "inner" / "b.txt") << "beta";
    std::ofstream(dav.served / "marker.txt") << "marker";
    const std::string id = open_window(start);
    ASSERT_FALSE(id.empty());
    ASSERT_NO_FATAL_FAILURE(sign_in(id, shares, dav, "marker.txt"));

    select_row(id, "box");
    ASSERT_TRUE(key("ctrl+x"));
    select_row(id, "shelf");
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(find_node(crumb_of("shelf"))) << output();
    ASSERT_TRUE(key("ctrl+v"));
    const auto said = find_node(id_is("message-detail"));
    ASSERT_TRUE(said) << output();
    EXPECT_EQ(said->label, "box: This server cannot move folders within itself. Nothing was lost: the folder is as it "
                           "was. Move the files inside it instead (one level down), or copy the folder and then "
                           "delete the original.");
    screenshot(mapped_window, "dav-folder-move-refused.png");
    EXPECT_EQ(read_text(dav.served / "box" / "a.txt"), "alpha");
    EXPECT_EQ(read_text(dav.served / "box" / "inner" / "b.txt"), "beta");
    EXPECT_FALSE(fs::exists(dav.served / "shelf" / "box"));
}

} // namespace
} // namespace vorna::ui::e2e
