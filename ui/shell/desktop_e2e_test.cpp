// The real program on a private X server working with the rest of the
// desktop: files copied to and pasted from other programs through the
// clipboard, items opened in the desktop's default application, and the
// content index kept in step with a configured folder while it runs.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class DesktopOnX11 : public ExplorerOnX11 {
protected:
    ChildOptions on_display() const { return {.extra_environment = {"DISPLAY=" + server->display()}}; }

    std::optional<DumpNode> row(const std::string& name) {
        return find_node([&](const DumpNode& n) { return n.role == "row" && n.label == name; });
    }
    bool click(const std::string& window, const DumpNode& node, int clicks = 1) {
        return xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(node.x + node.width / 2)),
                        std::to_string(static_cast<int>(node.y + node.height / 2))}) &&
               xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "80", "1"});
    }
    // Closes the window as a window manager would; the program must end cleanly.
    void close_and_expect_clean_exit(RunningChild& program, std::uint32_t window) {
        ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), window));
        EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
        const std::string printed = output();
        EXPECT_EQ(printed.find("Sanitizer"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("runtime error"), std::string::npos) << printed;
    }
};

TEST_F(DesktopOnX11, FilesCopiedForOtherProgramsAndPastedFromThem) {
    // A name that only reads back right when it is percent-encoded.
    std::ofstream(start / "a b%#.txt") << "mine";
    std::filesystem::create_directories(temp / "elsewhere");
    std::ofstream(temp / "elsewhere" / "from other.txt") << "theirs";

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    const auto mine = row("a b%#.txt");
    ASSERT_TRUE(mine) << output();
    ASSERT_TRUE(click(window_id, *mine));
    ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
    const std::string expected = "copy\nfile://" + start.string() + "/a%20b%25%23.txt";
    std::string offered;
    EXPECT_TRUE(eventually([&] {
        offered = run_child({"xclip", "-selection", "clipboard", "-t", "x-special/gnome-copied-files", "-o"}, on_display())
                      .out;
        return offered == expected;
    })) << offered;

    // Another program puts a plain URI list there; paste copies its file in.
    std::ofstream(temp / "uris") << "# from a browser\r\nfile://" << (temp / "elsewhere").string()
                                 << "/from%20other.txt\r\n";
    ASSERT_EQ(run_child({"sh", "-c", "xclip -selection clipboard -t text/uri-list -i \"$0\" >/dev/null 2>&1",
                         (temp / "uris").string()},
                        on_display())
                  .exit_code,
              0);
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    EXPECT_TRUE(eventually([&] { return read_text(start / "from other.txt") == "theirs"; })) << output();
    EXPECT_TRUE(row("from other.txt")) << "the pasted file shows in the listing";
    screenshot(*window, "desktop-pasted.png");
    EXPECT_EQ(read_text(temp / "elsewhere" / "from other.txt"), "theirs") << "a copy leaves the source alone";

    close_and_expect_clean_exit(program, *window);
}

TEST_F(DesktopOnX11, OpeningAFileRunsTheDesktopsDefaultApplication) {
    // A private desktop: one application, the default for plain text, whose
    // program records what it was asked to open.
    const std::filesystem::path xdg = temp / "xdg";
    const std::filesystem::path marker = temp / "opened";
    std::filesystem::create_directories(xdg / "data" / "applications");
    std::filesystem::create_directories(xdg / "config");
    std::filesystem::create_directories(xdg / "bin");
    std::ofstream(xdg / "bin" / "recorder") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << marker.string() << "'\n";
    std::filesystem::permissions(xdg / "bin" / "recorder", std::filesystem::perms::owner_all);
    std::ofstream(xdg / "data" / "applications" / "recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << (xdg / "bin" / "recorder").string()
        << " %f\nMimeType=text/plain;\n";
    std::ofstream(xdg / "config" / "mimeapps.list") << "[Default Applications]\ntext/plain=recorder.desktop\n";
    std::ofstream(start / "read me.txt") << "plain words\n";

    RunningChild program = launch({start.string()}, {"XDG_DATA_HOME=" + (xdg / "data").string(),
                                                     "XDG_DATA_DIRS=" + (xdg / "data").string(),
                                                     "XDG_CONFIG_HOME=" + (xdg / "config").string(),
                                                     "XDG_CONFIG_DIRS=" + (xdg / "config").string(),
                                                     "XDG_CURRENT_DESKTOP=", "DESKTOP_SESSION=", "BROWSER="});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    const auto file = row("read me.txt");
    ASSERT_TRUE(file) << output();
    ASSERT_TRUE(click(window_id, *file, 2));
    EXPECT_TRUE(eventually([&] { return read_text(marker) == (start / "read me.txt").string() + "\n"; }))
        << read_text(marker) << output();
    screenshot(*window, "desktop-opened.png");

    close_and_expect_clean_exit(program, *window);
}

TEST_F(DesktopOnX11, AFileSavedInAnIndexedFolderReachesTheIndexWhileTheProgramRuns) {
    const std::filesystem::path indexed = temp / "home" / "notes";
    std::filesystem::create_directories(indexed);
    std::filesystem::create_directories(temp / "data" / "explorer");
    std::ofstream(temp / "data" / "explorer" / "index-settings.json")
        << "{\"folders\": [\"" << indexed.string() << "\"], \"onboarded\": true}";

    std::ofstream(indexed / "before.txt") << "walnut ledger\n";

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();

    const std::filesystem::path database = temp / "data" / "explorer" / "content-index" / "index.sqlite3";
    const auto indexed_text = [&](const std::filesystem::path& path) {
        return run_child({"sqlite3", "-readonly", database.string(),
                          "SELECT text FROM file JOIN body USING (id) WHERE path = '" + path.string() + "'"})
            .out;
    };
    // The first run indexes what was there; a file saved afterwards reaches
    // the index through the watch on the folder.
    std::string text;
    ASSERT_TRUE(eventually([&] { return (text = indexed_text(indexed / "before.txt")).find("walnut ledger") != std::string::npos; },
                           60s))
        << text << output();
    std::ofstream(indexed / "plan.txt") << "quince harvest plan\n";
    EXPECT_TRUE(eventually([&] { return (text = indexed_text(indexed / "plan.txt")).find("quince harvest") != std::string::npos; },
                           60s))
        << text << output();

    close_and_expect_clean_exit(program, *window);
    EXPECT_NE(read_text(log_file()).find("[instance] content service stopped, thread finished=true\n"), std::string::npos)
        << read_text(log_file());
}

} // namespace
} // namespace vorna::ui
