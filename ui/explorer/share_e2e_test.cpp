// Share… in the real program on a private X server: the context menu hands
// the file to the desktop's mail composer, and a composer that fails says so
// in the window. The composer is a script first on the path that writes down
// its arguments and fails for a file named "broken.txt". Without a mail
// program the window says so in one sentence, and a failure that tells much
// more than a small window holds keeps its OK button inside the window.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class ShareOnX11 : public ExplorerOnX11 {
protected:
    fs::path record = temp / "mailed.txt";

    RunningChild launch_with_composer() {
        const fs::path bin = temp / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-email") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string()
                                         << "'\ncase \"$2\" in */broken.txt) echo 'no mail account' >&2; exit 3;; "
                                            "esac\nexit 0\n";
        fs::permissions(bin / "xdg-email", fs::perms::owner_all);
        return launch({start.string()}, {"PATH=" + bin.string() + ":" + std::getenv("PATH")});
    }
    void share(const std::string& window, const std::string& name) {
        // The last share's menu closes in a frame that may come after its
        // composer has run: once it has left the dump, the item found is the new menu's.
        ASSERT_TRUE(eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.role == "menuitem"; });
        })) << "a menu stays open";
        const auto row = find_node([&](const DumpNode& n) { return n.role == "row" && n.label == name; });
        ASSERT_TRUE(row) << output();
        ASSERT_TRUE(press_at(window, *row, "3"));
        click_menu_item(window, "Share…");
    }
    bool shown(const std::string& label) {
        return eventually([&] {
            return std::ranges::any_of(latest_nodes(), [&](const DumpNode& n) { return n.label == label; });
        });
    }
};

TEST_F(ShareOnX11, TheComposerGetsTheFileAndItsFailureIsShownInTheWindow) {
    std::ofstream(start / "broken.txt") << "x";
    RunningChild program = launch_with_composer();
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    share(window, "note.txt");
    const std::string sent = "--attach\n" + (start / "note.txt").string() + "\n";
    ASSERT_TRUE(eventually([&] { return read_text(record) == sent; })) << read_text(record) << output();

    share(window, "broken.txt");
    ASSERT_TRUE(eventually([&] { return read_text(record) == sent + "--attach\n" + (start / "broken.txt").string() + "\n"; }))
        << read_text(record);
    ASSERT_TRUE(shown("Could not share")) << output() << listed();
    screenshot(*id, "share-failed.png");
    const auto detail = find_node([](const DumpNode& n) { return n.element_id == "message-detail"; });
    ASSERT_TRUE(detail) << listed();
    EXPECT_NE(detail->label.find("no mail account"), std::string::npos) << detail->label;
    EXPECT_EQ(std::ranges::count_if(latest_nodes(), [](const DumpNode& n) { return n.label == "Could not share"; }), 1)
        << "the composer that succeeded says nothing";
}

TEST_F(ShareOnX11, NoMailProgramIsOneSentenceAndATallMessageFitsASmallWindow) {
    std::ofstream(start / "nomail.txt") << "x";
    std::ofstream(start / "loud.txt") << "x";
    // As xdg-email does without a mail program: every helper it tries
    // complains, its own last line says why, and it ends with status 3. For
    // loud.txt a failure that tells 80 lines.
    const fs::path bin = temp / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-email")
        << "#!/bin/sh\necho \"$2\" >> '" << record.string() << "'\ncase \"$2\" in\n*/loud.txt) i=0; while [ $i -lt 80 ]; do echo \"complaint $i\" >&2; "
           "i=$((i+1)); done; exit 1;;\nesac\nfor helper in www-browser links2 elinks links lynx w3m; do\n"
           "  echo \"/usr/bin/xdg-open: 882: $helper: not found\" >&2\ndone\n"
           "echo \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3\n";
    fs::permissions(bin / "xdg-email", fs::perms::owner_all);
    RunningChild program = launch({start.string()}, {"PATH=" + bin.string() + ":" + std::getenv("PATH")});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    const auto is_detail = [](const DumpNode& n) { return n.element_id == "message-detail"; };
    const auto is_ok = [](const DumpNode& n) { return n.element_id == "dialog-confirm"; };
    const auto no_sheet = [&] {
        return eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
        });
    };

    share(window, "nomail.txt");
    const std::optional<DumpNode> said = find_node(is_detail);
    ASSERT_TRUE(said) << listed();
    EXPECT_EQ(said->label, "No mail program is set up.\nxdg-email: no method available for opening 'mailto:'");
    EXPECT_TRUE(shown("Could not share")) << listed();
    screenshot(*id, "share-no-mail-program.png");
    click_settled_node(window, is_ok);
    ASSERT_TRUE(no_sheet()) << listed();

    // A failure that tells 80 lines, taller than the window, which is then
    // made as small as it goes with the message still open.
    share(window, "loud.txt");
    ASSERT_TRUE(find_node(is_detail)) << read_text(record) << listed();
    ASSERT_TRUE(make_small(window)) << listed();
    const std::optional<DumpNode> scrim = settled_node([](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
    ASSERT_TRUE(scrim) << listed();
    const std::optional<DumpNode> detail = settled_node(is_detail);
    ASSERT_TRUE(detail) << listed();
    ASSERT_NE(detail->label.find("complaint 79"), std::string::npos) << detail->label;
    EXPECT_GT(detail->height, scrim->height) << "the message is taller than the window";
    const std::optional<DumpNode> ok = settled_node(is_ok);
    ASSERT_TRUE(ok) << listed();
    EXPECT_GE(ok->y, scrim->y);
    EXPECT_LE(ok->y + ok->height, scrim->y + scrim->height) << "the OK button is inside the window";
    screenshot(*id, "share-tall-message.png");

    // The body scrolls under the wheel, with a bar: the detail moves up, the button stays.
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-body-scroll-bar"; })) << listed();
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(detail->x + 60)),
                         std::to_string(static_cast<int>(ok->y - 40))}) &&
                xdotool({"click", "--repeat", "3", "5"}));
    EXPECT_TRUE(eventually([&] {
        const auto now = find_node(is_detail);
        return now && now->y < detail->y;
    })) << listed();
    ASSERT_TRUE(press_at(window, *ok, "1"));
    EXPECT_TRUE(no_sheet()) << "OK closes the message\n" << listed();
}

} // namespace
} // namespace vorna::ui
