// Share… in the real program on a private X server: the context menu hands
// the file to the desktop's mail composer, and a composer that fails says so
// in the window. The composer is a script first on the path that writes down
// its arguments and fails for a file named "broken.txt".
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
    std::string labels() const {
        std::string text;
        for (const DumpNode& n : latest_nodes()) text += " [" + n.element_id + "|" + n.label + "]";
        return text;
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
    ASSERT_TRUE(shown("Could not share")) << output() << labels();
    screenshot(*id, "share-failed.png");
    const auto detail = find_node([](const DumpNode& n) { return n.element_id == "message-detail"; });
    ASSERT_TRUE(detail) << labels();
    EXPECT_NE(detail->label.find("no mail account"), std::string::npos) << detail->label;
    EXPECT_EQ(std::ranges::count_if(latest_nodes(), [](const DumpNode& n) { return n.label == "Could not share"; }), 1)
        << "the composer that succeeded says nothing";
}

} // namespace
} // namespace vorna::ui
