// The default-file-manager question in the real program on a private X
// server, in a run of its own (no VORNA_DATA_DIR, private XDG folders): the
// first window asks, "Use as Default" makes xdg-mime answer with the
// program's desktop entry, and the application menu's entry that appears
// then puts the earlier default back.
#include <gtest/gtest.h>

#include <fstream>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class DefaultFileManagerOnX11 : public ExplorerOnX11 {
protected:
    fs::path config = temp / "xdg-config";
    fs::path data = temp / "xdg-data";

    std::vector<std::string> xdg() const {
        return {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + data.string(), "XDG_CURRENT_DESKTOP=",
                "DESKTOP_SESSION="};
    }
    std::string default_for_folders() const {
        ChildOptions options{.extra_environment = xdg()};
        options.extra_environment.push_back("HOME=" + (temp / "home").string());
        const vorna::testing::ChildResult answer = run_child({"/usr/bin/env", "-u", "XDG_CURRENT_DESKTOP", "-u", "DESKTOP_SESSION",
                                              "xdg-mime", "query", "default", "inode/directory"},
                                             options);
        std::string out = answer.out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
};

TEST_F(DefaultFileManagerOnX11, TheFirstWindowAsksAndTheApplicationMenuUndoesUseAsDefault) {
    fs::create_directories(config);
    fs::create_directories(data / "applications");
    std::ofstream(config / "mimeapps.list") << "[Default Applications]\ninode/directory=other-files.desktop\n";
    std::ofstream(data / "applications/other-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Other Files\nExec=true %U\nMimeType=inode/directory;\n";
    ASSERT_EQ(default_for_folders(), "other-files.desktop");

    // A run of its own: the registration is never made in an isolated one.
    ChildOptions run = options(xdg());
    RunningChild program = RunningChild::start({"/usr/bin/env", "-u", "VORNA_DATA_DIR", VORNA_EXPLORER_PATH, start.string()},
                                               run, (temp / "output.txt").string());
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    const std::optional<DumpNode> accept = find_node([](const DumpNode& n) { return n.element_id == "file-manager-accept"; });
    ASSERT_TRUE(accept) << "the first window asks\n" << output();
    EXPECT_EQ(accept->label, "Use as Default");
    screenshot(*id, "default-file-manager-question.png");
    click_node(window, [](const DumpNode& n) { return n.element_id == "file-manager-accept"; });
    ASSERT_TRUE(eventually([&] { return default_for_folders().starts_with("vorna"); })) << default_for_folders() << output();
    const std::string ours = default_for_folders();

    click_node(window, [](const DumpNode& n) { return n.element_id == "app-menu"; });
    const std::optional<DumpNode> undo =
        find_node([](const DumpNode& n) { return n.element_id == "dropdown:app:restoreFileManager"; });
    ASSERT_TRUE(undo) << output();
    EXPECT_EQ(undo->label, "Stop Using as Default File Manager");
    click_node(window, [](const DumpNode& n) { return n.element_id == "dropdown:app:restoreFileManager"; });
    EXPECT_TRUE(eventually([&] { return default_for_folders() == "other-files.desktop"; })) << default_for_folders();
    // The entry goes after the default is handed back.
    EXPECT_TRUE(eventually([&] { return !fs::exists(data / "applications" / ours); })) << "the program's own entry goes";

    // Undone, the menu no longer offers it: the files change a moment before
    // the window hears of it, so the menu is opened until it has.
    EXPECT_TRUE(eventually([&] {
        if (!xdotool({"key", "Escape"})) return false;
        if (!eventually([&] {
                return std::ranges::none_of(latest_nodes(),
                                            [](const DumpNode& n) { return n.element_id.starts_with("dropdown:"); });
            }))
            return false;
        click_node(window, [](const DumpNode& n) { return n.element_id == "app-menu"; });
        if (!find_node([](const DumpNode& n) { return n.element_id == "dropdown:app:about"; })) return false;
        return std::ranges::none_of(latest_nodes(),
                                    [](const DumpNode& n) { return n.element_id == "dropdown:app:restoreFileManager"; });
    })) << output();
}

} // namespace
} // namespace vorna::ui
