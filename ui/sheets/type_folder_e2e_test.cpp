// A folder chooser on a desktop without the portal that shows it (the
// session bus cannot be reached, as in a plain window-manager session), in
// the real program on a private X server: "Add Indexed Folder" says so and
// takes a typed path instead; a path that names no folder keeps the sheet
// open with the reason, one that names a folder is indexed.
#include <gtest/gtest.h>

#include "core/stores/index_settings.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class TypeFolderOnX11 : public ExplorerOnX11 {
protected:
    bool key(const std::string& keys) { return xdotool({"key", "--clearmodifiers", keys}); }
    bool type(const std::string& text) { return xdotool({"type", "--delay", "20", text}); }
};

TEST_F(TypeFolderOnX11, WithoutAPortalAddIndexedFolderTakesATypedFolderPath) {
    fs::create_directories(start / "Reports");
    // No media tools to find: the settings' FFmpeg card says so from the first
    // frame, rather than going once the tools are found and moving the button.
    fs::create_directories(temp / "no-tools");
    RunningChild program =
        launch({start.string()}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (temp / "no-session-bus").string(),
                                  "VORNA_DEV_SYSTEM_TOOLS=" + (temp / "no-tools").string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    click_node(window, [](const DumpNode& n) { return n.element_id == "search:scope"; });
    click_menu_item(window, "Content Index Settings");
    // The semantic card above it gains a line once the graphics probe answers
    // (the engines run on the processor here), which moves the button down;
    // on a busy machine two frames can agree before that.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "index:gpu-note"; })) << output();
    // The other cards above it grow once their states are read, which moves it too.
    click_settled_node(window, [](const DumpNode& n) { return n.element_id == "index:add"; });
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.label == "The folder chooser cannot be opened on this desktop. Type the folder's path instead.";
    })) << output();
    screenshot(*id, "type-folder.png");

    ASSERT_TRUE(type((start / "missing").string()));
    ASSERT_TRUE(key("Return"));
    const std::optional<DumpNode> refused = find_node([](const DumpNode& n) { return n.element_id == "sheet-error"; });
    ASSERT_TRUE(refused) << output();
    EXPECT_EQ(refused->label, "There is no folder at this path.");

    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(type((start / "Reports").string()));
    ASSERT_TRUE(key("Return"));
    const fs::path settings = temp / "data/explorer/index-settings.json";
    EXPECT_TRUE(eventually([&] {
        const auto stored = core::IndexSettings::load_or_default(settings);
        return stored && stored->folders == std::vector<std::string>{(start / "Reports").string()};
    })) << read_text(settings) << output();
}

} // namespace
} // namespace vorna::ui
