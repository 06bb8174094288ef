// The X11 clipboard against real peers on a private X server: xclip and
// xsel, and hand-written owners and a clipboard manager (testing/) where a
// peer has to misbehave on purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "linux/x11/clipboard.h"
#include "test_support/patience.h"
#include "testing/x11_app.h"
#include "testing/x11_selection_peers.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::LoggedLines;
using vorna::testing::run_child;
using vorna::testing::TestClipboardManager;
using vorna::testing::TestSelectionOwner;
using vorna::testing::bytes_of;

class X11ClipboardTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() { start_server({}); }
    void TearDown() override { wait_for_clipboard_handover(); }

    static X11Clipboard open() {
        auto clipboard = X11Clipboard::create(display());
        EXPECT_TRUE(clipboard) << clipboard.error().text();
        return std::move(*clipboard);
    }
    static vorna::testing::ChildResult peer(std::vector<std::string> argv, std::string input = {}) {
        return run_child(argv, {.time_limit = 20s, .input = std::move(input),
                                .extra_environment = {"DISPLAY=" + display()}});
    }
    static std::string read_text(const X11Clipboard& clipboard, SelectionKind kind) {
        auto item = clipboard.read_item(kind);
        EXPECT_TRUE(item) << item.error().text();
        return item ? item->text().value_or("<no text>") : "<failed>";
    }
};

TEST_F(X11ClipboardTest, WrittenTextIsServedToOtherProgramsUnderItsTextNamesOnly) {
    auto clipboard = open();
    ASSERT_TRUE(clipboard.write_text("héllo wörld", SelectionKind::clipboard));
    EXPECT_EQ(clipboard.is_owner(SelectionKind::clipboard), true);
    EXPECT_EQ(clipboard.is_owner(SelectionKind::primary), false);
    EXPECT_EQ(read_text(clipboard, SelectionKind::clipboard), "héllo wörld");

    struct Case {
        std::string target;
        bool served;
    };
    for (const auto& [target, served] : {Case{"UTF8_STRING", true}, Case{"text/plain;charset=utf-8", true},
                                         Case{"text/plain;charset=UTF-8", true}, Case{"text/plain", false},
                                         Case{"image/png", false}}) {
        auto result = peer({"xclip", "-o", "-selection", "clipboard", "-t", target});
        EXPECT_EQ(result.exit_code == 0, served) << target << ": " << result.err;
        if (served) {
            EXPECT_EQ(result.out, "héllo wörld") << target;
        }
    }
    auto targets = peer({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_EQ(targets.out, "TARGETS\nSAVE_TARGETS\nUTF8_STRING\ntext/plain;charset=utf-8\ntext/plain;charset=UTF-8\n");
}

TEST_F(X11ClipboardTest, PrimaryIsItsOwnSelectionAndSecondaryIsNeverServed) {
    auto clipboard = open();
    ASSERT_TRUE(clipboard.write_text("the clipboard", SelectionKind::clipboard));
    ASSERT_TRUE(clipboard.write_text("the primary", SelectionKind::primary));
    EXPECT_EQ(peer({"xsel", "--output", "--primary"}).out, "the primary");
    EXPECT_EQ(peer({"xsel", "--output", "--clipboard"}).out, "the clipboard");
    EXPECT_EQ(read_text(clipboard, SelectionKind::primary), "the primary");
    // Asking for SECONDARY reaches our server only if we owned it; we never do.
    EXPECT_NE(peer({"xclip", "-o", "-selection", "secondary"}).exit_code, 0);
}

TEST_F(X11ClipboardTest, AnotherProgramsSelectionIsReadAndTakesOursOver) {
    auto clipboard = open();
    ASSERT_TRUE(clipboard.write_text("ours", SelectionKind::clipboard));
    // xclip stays to serve its selection; it ends when we take the selection back.
    const std::string source = ::testing::TempDir() + "/xclip-source.txt";
    std::ofstream(source) << "from xclip";
    auto xclip = vorna::testing::RunningChild::start({"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-i", source},
                                                     {.extra_environment = {"DISPLAY=" + display()}},
                                                     ::testing::TempDir() + "/xclip.out");
    bool handed = false;
    for (int i = 0; i < 500 && !handed; ++i) {
        handed = clipboard.is_owner(SelectionKind::clipboard) == false;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(handed);
    EXPECT_EQ(read_text(clipboard, SelectionKind::clipboard), "from xclip");
    ASSERT_TRUE(clipboard.write_text("ours again", SelectionKind::clipboard));
    EXPECT_TRUE(xclip.wait(vorna::testing::event_patience).exit_code.has_value());
}

// What the clipboard offers is known from each new owner's list of types,
// asked when the clipboard changes hands and never by reading its data; an
// owner that does not answer leaves it unknown.
TEST_F(X11ClipboardTest, TheOfferedTypesFollowTheOwnerWithoutReadingItsData) {
    auto clipboard = open();
    std::atomic<int> changes = 0;
    clipboard.on_offered_types_changed([&] { ++changes; });
    const auto offered_becomes = [&](const std::optional<std::vector<std::string>>& wanted) {
        return vorna::testing::eventually([&] { return clipboard.offered_types() == wanted; });
    };
    {
        TestSelectionOwner files(display(), "CLIPBOARD",
                                 {.formats = {{"x-special/gnome-copied-files", bytes_of("copy\nfile:///a")},
                                              {"text/uri-list", bytes_of("file:///a")}}});
        EXPECT_TRUE(offered_becomes(std::vector<std::string>{"TARGETS", "x-special/gnome-copied-files", "text/uri-list"}))
            << clipboard.offered_types().value_or(std::vector<std::string>{"<unknown>"}).size();
        EXPECT_EQ(files.data_requests(), 0u);
    }
    EXPECT_TRUE(offered_becomes(std::vector<std::string>{})) << "the owner went away";
    ASSERT_TRUE(clipboard.write_text("ours", SelectionKind::clipboard));
    EXPECT_TRUE(offered_becomes(std::vector<std::string>{"TARGETS", "SAVE_TARGETS", "UTF8_STRING",
                                                         "text/plain;charset=utf-8", "text/plain;charset=UTF-8"}));
    {
        TestSelectionOwner silent(display(), "CLIPBOARD", {.formats = {{"UTF8_STRING", bytes_of("x")}}, .answers = false});
        EXPECT_TRUE(offered_becomes(std::nullopt));
    }
    EXPECT_TRUE(offered_becomes(std::vector<std::string>{}));
    EXPECT_GE(changes, 4);
    clipboard.on_offered_types_changed({}); // the context may outlive this test's counter
}

TEST_F(X11ClipboardTest, ReadsPicturesFirstAndLatin1Strings) {
    auto clipboard = open();
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2};
    {
        TestSelectionOwner owner(display(), "CLIPBOARD", {.formats = {{"UTF8_STRING", bytes_of("text")}, {"image/png", png}}});
        auto item = clipboard.read_item(SelectionKind::clipboard);
        ASSERT_TRUE(item) << item.error().text();
        EXPECT_EQ(*item, (ClipboardItem{{ClipboardImage{ImageFormat::png, png, image_id(png)}}}));
    }
    {
        TestSelectionOwner owner(display(), "CLIPBOARD", {.formats = {{"STRING", {0xe9}}}});
        EXPECT_EQ(read_text(clipboard, SelectionKind::clipboard), "\xc3\xa9");
    }
    {
        // Text that claims to be UTF-8 must be.
        TestSelectionOwner owner(display(), "CLIPBOARD", {.formats = {{"UTF8_STRING", {0xff, 0xfe}}}});
        auto item = clipboard.read_item(SelectionKind::clipboard);
        ASSERT_FALSE(item);
        EXPECT_EQ(item.error().kind, ClipboardError::Kind::ConversionFailed);
    }
}

// The chunk gap is scaled up here (the program's own is 10 ms): what is
// tested is that each chunk moves the deadline, not how fast this machine is.
TEST_F(X11ClipboardTest, IncrementalTransfersArriveWholeAndStallsFail) {
    auto reader = open_clipboard_connection(display());
    ASSERT_TRUE(reader);
    auto atoms = ClipboardAtoms::intern(reader->get());
    ASSERT_TRUE(atoms);
    std::string big(1 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 4096) {
        big[i] = static_cast<char>('a' + (i / 4096) % 26);
    }
    struct Case {
        const char* name;
        std::optional<std::size_t> chunk;
        std::chrono::milliseconds pause;
        bool arrives;
    };
    // Eight chunks 400 ms apart take longer than one gap of a second: only a
    // deadline that moves lets them through. The margins are wide so that a
    // busy machine's slower chunk is not taken for a stall.
    for (const auto& [name, chunk, pause, arrives] : {Case{"one property of 1 MB", std::nullopt, 0ms, true},
                                                      Case{"chunks 400 ms apart", 128 * 1024, 400ms, true},
                                                      Case{"a 3 s pause", 512 * 1024, 3000ms, false}}) {
        TestSelectionOwner owner(display(), "CLIPBOARD",
                                 {.formats = {{"UTF8_STRING", bytes_of(big)}}, .incr_chunk = chunk, .chunk_gap = pause});
        auto data = convert_selection(*reader, *atoms, atoms->CLIPBOARD, atoms->UTF8_STRING,
                                      std::chrono::steady_clock::now() + vorna::testing::event_patience, 1s);
        ASSERT_EQ(data.has_value(), arrives) << name;
        if (arrives) {
            EXPECT_EQ(data->type, atoms->UTF8_STRING) << name;
            EXPECT_TRUE(std::string(data->bytes.begin(), data->bytes.end()) == big) << name;
        } else {
            EXPECT_EQ(data.error().kind, ClipboardError::Kind::NotAvailable) << name;
        }
    }
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersCostsOneDeadlineForTheWholeRead) {
    auto clipboard = open();
    TestSelectionOwner silent(display(), "CLIPBOARD", {.formats = {{"UTF8_STRING", bytes_of("never")}}, .answers = false});
    LoggedLines logged;
    const auto start = std::chrono::steady_clock::now();
    auto item = clipboard.read_item(SelectionKind::clipboard);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().kind, ClipboardError::Kind::NotAvailable);
    std::cout << "a silent owner held the read for "
              << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms\n";
    // One time-out, not one per format: sixteen would be more than a minute.
    EXPECT_LT(waited, 10s);
    int timeouts = 0;
    for (const auto& line : logged.snapshot()) {
        timeouts += line.find("Time-out hit while reading the clipboard.") != std::string::npos;
    }
    EXPECT_EQ(timeouts, 1);
}

TEST_F(X11ClipboardTest, AnEndlessIncrementalTransferIsCutOffAtTheCap) {
    auto reader = open_clipboard_connection(display());
    ASSERT_TRUE(reader);
    auto atoms = ClipboardAtoms::intern(reader->get());
    ASSERT_TRUE(atoms);
    TestSelectionOwner endless(display(), "CLIPBOARD",
                               {.formats = {{"UTF8_STRING", std::vector<std::uint8_t>(4 << 20, 'z')}},
                                .incr_chunk = 4 << 20,
                                .endless = true});
    LoggedLines logged;
    auto data = convert_selection(*reader, *atoms, atoms->CLIPBOARD, atoms->UTF8_STRING,
                                  std::chrono::steady_clock::now() + vorna::testing::event_patience, 5s);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().kind, ClipboardError::Kind::NotAvailable);
    EXPECT_TRUE(logged.contains("The clipboard data is larger than 64 MiB; the read stops."));
    EXPECT_LE(endless.sent(), clipboard_read_cap + (8u << 20));
}

TEST_F(X11ClipboardTest, ItemsLargerThanOneRequestAreServedIncrementally) {
    auto clipboard = open();
    // Larger than the server's maximum request even with BIG-REQUESTS (16 MiB).
    std::string huge(17 << 20, '.');
    huge.back() = '!';
    ASSERT_TRUE(clipboard.write_text(huge, SelectionKind::clipboard));
    auto result = peer({"xclip", "-o", "-selection", "clipboard"});
    EXPECT_EQ(result.out.size(), huge.size()) << result.err;
    EXPECT_TRUE(result.out == huge);
    // The server still answers afterwards.
    ASSERT_TRUE(clipboard.write_text("small", SelectionKind::clipboard));
    EXPECT_EQ(peer({"xclip", "-o", "-selection", "clipboard"}).out, "small");
}

TEST_F(X11ClipboardTest, TheLastHandleHandsTheTextToTheClipboardManager) {
    // The hand-over gives the manager 100 ms; on a machine that other work
    // keeps busy our own manager may miss that, which says nothing of the
    // hand-over, so a missed round is tried again (a few times at most).
    for (int round = 1;; ++round) {
        TestClipboardManager manager(display());
        {
            auto clipboard = open();
            auto second = open();
            ASSERT_TRUE(clipboard.write_text("kept after exit", SelectionKind::clipboard));
            // Another handle still lives: no hand-over yet.
            { auto dropped = std::move(second); }
            wait_for_clipboard_handover();
            EXPECT_EQ(manager.saved(), std::nullopt);
            EXPECT_EQ(clipboard.is_owner(SelectionKind::clipboard), true);
        }
        LoggedLines logged;
        wait_for_clipboard_handover();
        if (logged.contains("timed out") && round < 5) continue;
        EXPECT_EQ(manager.saved(), "kept after exit");
        EXPECT_FALSE(logged.contains("timed out"));
        EXPECT_EQ(peer({"xclip", "-o", "-selection", "clipboard"}).out, "kept after exit");
        break;
    }
}

TEST_F(X11ClipboardTest, WithoutAManagerTheHandOverTimesOutAndANewContextStarts) {
    {
        auto clipboard = open();
        ASSERT_TRUE(clipboard.write_text("lost", SelectionKind::clipboard));
    }
    LoggedLines logged;
    wait_for_clipboard_handover();
    EXPECT_TRUE(logged.contains(
        "WARN kelv_linux::linux::x11::clipboard Could not hand the clipboard contents over to the clipboard manager. "
        "The request timed out."));
    // The old server is gone; a new handle gets a working context.
    auto fresh = open();
    ASSERT_TRUE(fresh.write_text("again", SelectionKind::clipboard));
    EXPECT_EQ(peer({"xclip", "-o", "-selection", "clipboard"}).out, "again");
}

TEST_F(X11ClipboardTest, ThePlatformKeepsTheWholeItemWhileItOwnsTheClipboard) {
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G'};
    const ClipboardItem picture{{ClipboardImage{ImageFormat::png, png, image_id(png)}}};
    const ClipboardItem annotated{{ClipboardString{"annotated", "metadata"}}};
    const ClipboardItem paths{{ExternalPaths{{"/a b", "/c"}}}};
    vorna::testing::run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        auto& platform = app.platform();
        // Others see an item's text only: none for a picture, the paths one a line.
        platform.write_to_clipboard(picture);
        EXPECT_EQ(platform.read_from_clipboard(), picture);
        EXPECT_EQ(peer({"xclip", "-o", "-selection", "clipboard"}).out, "");
        platform.write_to_clipboard(paths);
        EXPECT_EQ(peer({"xclip", "-o", "-selection", "clipboard"}).out, "/a b\n/c");
        platform.write_to_clipboard(annotated);
        EXPECT_EQ(platform.read_from_clipboard(), annotated);
        // The primary selection keeps the text alone.
        platform.write_to_primary(annotated);
        EXPECT_EQ(platform.read_from_primary(), ClipboardItem::text("annotated"));
        {
            TestSelectionOwner theirs(display(), "CLIPBOARD", {.formats = {{"UTF8_STRING", bytes_of("theirs")}}});
            EXPECT_EQ(platform.read_from_clipboard(), ClipboardItem::text("theirs"));
        }
        co_return;
    });
}

TEST(ClipboardDecodingTest, FormatsMapToItemsAndTargetsParse) {
    const std::vector<std::uint8_t> gif{'G', 'I', 'F'};
    auto picture = decode_selection_bytes(ReadFormat::gif, gif);
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, (ClipboardItem{{ClipboardImage{ImageFormat::gif, gif, image_id(gif)}}}));
    EXPECT_EQ(decode_selection_bytes(ReadFormat::string, {'a', 0xff})->text(), "a\xc3\xbf");
    EXPECT_EQ(decode_selection_bytes(ReadFormat::text, {'a', 0xff}).error().kind,
              ClipboardError::Kind::ConversionFailed);
    const std::vector<std::uint8_t> three_and_a_bit{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9};
    EXPECT_EQ(parse_targets(three_and_a_bit), (std::vector<xcb_atom_t>{1, 2, 3}));
}

} // namespace
} // namespace kelv::linux_platform
