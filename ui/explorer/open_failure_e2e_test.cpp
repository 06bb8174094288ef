// Opening a file no installed program handles, in the real program on a
// private X server with the desktop's real opener in a private XDG setting
// (no desktop files, no browser to fall back on): the opener gives up after
// the window has handed the file over, and the window says so in its
// language, naming the item and quoting the opener's last line.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

TEST_F(ExplorerOnX11, OpeningAFileNoProgramHandlesSaysSoInTheWindow) {
    // Bytes no file-type table reads as text.
    std::ofstream(start / "data.vornaq", std::ios::binary) << std::string("\x00\x01\x02 raw", 7);
    const fs::path xdg = temp / "xdg";
    fs::create_directories(xdg / "data");
    fs::create_directories(xdg / "config");
    RunningChild program = launch({start.string()}, {"XDG_DATA_HOME=" + (xdg / "data").string(),
                                                     "XDG_DATA_DIRS=" + (xdg / "data").string(),
                                                     "XDG_CONFIG_HOME=" + (xdg / "config").string(),
                                                     "XDG_CONFIG_DIRS=" + (xdg / "config").string(),
                                                     "XDG_CURRENT_DESKTOP=", "DESKTOP_SESSION=", "KDE_FULL_SESSION=",
                                                     "GNOME_DESKTOP_SESSION_ID=", "BROWSER=false", "VORNA_LANG=de"});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    click_node(window, row_named("data.vornaq"));
    ASSERT_TRUE(find_node(selected_row_named("data.vornaq"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));

    const std::optional<DumpNode> detail = find_node([](const DumpNode& n) { return n.element_id == "message-detail"; });
    ASSERT_TRUE(detail) << output();
    EXPECT_EQ(detail->label, "Es ist kein Programm eingerichtet, das data.vornaq öffnet.\nxdg-open: no method available for "
                             "opening '" + (start / "data.vornaq").string() + "'");
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.label == "Öffnen nicht möglich"; })) << "the title";
}

} // namespace
} // namespace vorna::ui
