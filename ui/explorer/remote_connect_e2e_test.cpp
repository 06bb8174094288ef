// Connect to Server in the real program on a private X server, driven with
// xdotool: the Network row opens the sheet, a typed address is mounted by a
// fake gio first on PATH once the user name and password are given, and the
// window shows the mounted folder.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

constexpr std::string_view signin_password = "pw-s3cret";

TEST_F(ExplorerOnX11, NetworkConnectsToAServerThatAsksForASignInAndShowsItsFolder) {
    const fs::path mounted = temp / "mnt" / "share";
    fs::create_directories(mounted);
    std::ofstream(mounted / "report.txt") << "remote";
    const fs::path bin = temp / "bin";
    fs::create_directories(bin);
    {
        // gio mount asks for a user name and a password and notes them; gio
        // info knows a URL once it was mounted.
        std::ofstream gio(bin / "gio");
        gio << "#!/bin/sh\n"
               "dir='"
            << temp.path().string()
            << "'\n"
               "printf '%s\\n' \"$*\" >> \"$dir/args\"\n"
               "case \"$1\" in\n"
               "mount) printf 'User: '; read u || exit 2; printf 'Password: '; read p || exit 2\n"
               "  printf '%s|%s\\n' \"$u\" \"$p\" > \"$dir/answers\"; echo \"$2\" >> \"$dir/mounted\";;\n"
               "info) grep -qxF \"$2\" \"$dir/mounted\" 2>/dev/null || exit 2\n"
               "  printf '  local path: %s\\n' '"
            << mounted.string()
            << "';;\n"
               "esac\n";
    }
    fs::permissions(bin / "gio", fs::perms::owner_all);

    RunningChild program = launch({start.string()}, {"PATH=" + bin.string() + ":" + std::getenv("PATH")});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    const auto wait_for = [&](const std::string& id) {
        return wait_for_dump_node(temp / "dumps", [&](const DumpNode& node) { return node.element_id == id; });
    };
    const auto click = [&](const std::string& id) {
        const std::optional<DumpNode> node = wait_for(id);
        return node &&
               xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(node->x + node->width / 2)),
                        std::to_string(static_cast<int>(node->y + node->height / 2))}) &&
               xdotool({"click", "1"});
    };
    const auto type = [&](std::string_view text) { return xdotool({"type", "--delay", "40", std::string(text)}); };

    ASSERT_TRUE(click("row:network")) << output();
    ASSERT_TRUE(wait_for("server-address")) << output();
    ASSERT_TRUE(type("smb://fileserver/share"));
    ASSERT_TRUE(key("Return"));
    // The server asks: the sign-in fields appear.
    ASSERT_TRUE(click("server-user")) << output();
    ASSERT_TRUE(type("me"));
    ASSERT_TRUE(click("server-password"));
    ASSERT_TRUE(type(signin_password));
    // Drawn as a PNG for a look by eye when VORNA_TEST_SCREENSHOTS names a folder.
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        if (auto image = vorna::testing::grab_window(server->display(), *window))
            (void)vorna::testing::write_png(fs::path(shots) / "connect-to-server.png", *image);
    }
    ASSERT_TRUE(key("Return"));

    EXPECT_TRUE(eventually([&] {
        auto panes = saved_panes();
        return panes && current_folder(panes->front()) == mounted.string();
    })) << read_text(temp / "data" / "explorer" / "workspace.json")
        << output();
    EXPECT_TRUE(wait_for_dump_node(temp / "dumps", [](const DumpNode& node) { return node.label == "report.txt"; }))
        << "the window lists the mounted folder";
    EXPECT_EQ(read_text(temp / "data" / "explorer" / "recent-servers.json"), R"(["smb://fileserver/share"])");
    EXPECT_EQ(read_text(temp / "answers"), "me|" + std::string(signin_password) + "\n");

    // The password reached gio's standard input and nothing else.
    EXPECT_EQ(read_text(temp / "args").find(signin_password), std::string::npos) << read_text(temp / "args");
    EXPECT_EQ(read_text(log_file()).find(signin_password), std::string::npos);
    EXPECT_EQ(output().find(signin_password), std::string::npos);
    for (const auto& dump : fs::directory_iterator(temp / "dumps"))
        EXPECT_EQ(read_text(dump.path()).find(signin_password), std::string::npos) << dump.path();

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
