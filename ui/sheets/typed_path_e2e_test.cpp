// The choosers on a desktop without the portal that shows them (the session
// bus cannot be reached, as in a plain window-manager session), in the real
// program on a private X server: "Add Indexed Folder" and "New from
// Template…" each say so and take a typed path instead; a path that names
// no folder (or no file) keeps the sheet open with the reason, one that
// names a folder is indexed and one that names a file is copied into the
// shown folder.
#include <gtest/gtest.h>

#include "core/stores/index_settings.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

// What a taken path has done once the sheet confirmed it, checked against
// the test's folder (`start` is its "start"); `output` is the program's, for
// a failure's message.
using TakenCheck = void (*)(const fs::path& temp, const std::string& output);

void folder_is_indexed(const fs::path& temp, const std::string& output) {
    const fs::path settings = temp / "data/explorer/index-settings.json";
    EXPECT_TRUE(eventually([&] {
        const auto stored = core::IndexSettings::load_or_default(settings);
        return stored && stored->folders == std::vector<std::string>{(temp / "start/Reports").string()};
    })) << read_text(settings) << output;
}

void template_is_copied(const fs::path& temp, const std::string& output) {
    EXPECT_TRUE(eventually([&] { return read_text(temp / "start/report.md") == "# Report\n"; })) << output;
    EXPECT_EQ(read_text(temp / "templates/report.md"), "# Report\n") << "the template stays as it was";
}

struct TypedPathCase {
    const char* name;
    // The control clicked and the menu item chosen there.
    const char* opener;
    const char* item;
    // On the page the item opens, the node to wait for and the button that
    // asks for the chooser; none where the item asks for it.
    const char* page_ready;
    const char* asks;
    const char* says;
    // Below the test's folder: the path typed first, which the sheet refuses
    // with `reason`, and the path typed in its place.
    const char* refused;
    const char* reason;
    const char* taken;
    TakenCheck check;
};

class TypedPathOnX11 : public ExplorerOnX11, public ::testing::WithParamInterface<TypedPathCase> {
protected:
    bool type(const std::string& text) { return xdotool({"type", "--delay", "20", text}); }
};

TEST_P(TypedPathOnX11, WithoutAPortalTheChooserTakesATypedPath) {
    const TypedPathCase& c = GetParam();
    fs::create_directories(start / "Reports");
    fs::create_directories(temp / "templates");
    std::ofstream(temp / "templates/report.md") << "# Report\n";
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

    click_settled_node(window, id_is(c.opener));
    click_menu_item(window, c.item);
    if (c.page_ready != nullptr) {
        // The semantic card above the button gains a line once the graphics
        // probe answers (the engines run on the processor here), which moves
        // the button down; on a busy machine two frames can agree before that.
        ASSERT_TRUE(find_node(id_is(c.page_ready))) << output();
        // The other cards above it grow once their states are read, which moves it too.
        click_settled_node(window, id_is(c.asks));
    }
    ASSERT_TRUE(find_node([&](const DumpNode& n) { return n.label == c.says; })) << output();
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "textbox" && n.has_state("focused"); }))
        << output();
    screenshot(*id, std::string("typed-path-") + c.name + ".png");

    ASSERT_TRUE(type((temp / c.refused).string()));
    ASSERT_TRUE(key("Return"));
    const std::optional<DumpNode> refused = find_node(id_is("sheet-error"));
    ASSERT_TRUE(refused) << output();
    EXPECT_EQ(refused->label, c.reason);

    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(type((temp / c.taken).string()));
    ASSERT_TRUE(key("Return"));
    c.check(temp.path(), output());
}

INSTANTIATE_TEST_SUITE_P(
    Choosers, TypedPathOnX11,
    ::testing::Values(
        TypedPathCase{.name = "folder",
                      .opener = "search:scope",
                      .item = "Content Index Settings",
                      .page_ready = "index:gpu-note",
                      .asks = "index:add",
                      .says = "The folder chooser cannot be opened on this desktop. Type the folder's path instead.",
                      .refused = "start/missing",
                      .reason = "There is no folder at this path.",
                      .taken = "start/Reports",
                      .check = folder_is_indexed},
        // A folder is no template.
        TypedPathCase{.name = "file",
                      .opener = "cmd:new",
                      .item = "New from Template…",
                      .page_ready = nullptr,
                      .asks = nullptr,
                      .says = "The file chooser cannot be opened on this desktop. Type the file's path instead.",
                      .refused = "templates",
                      .reason = "There is no file at this path.",
                      .taken = "templates/report.md",
                      .check = template_is_copied}),
    [](const ::testing::TestParamInfo<TypedPathCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna::ui
