// Typing Hangul into the program through an X input method: a scripted
// input-method server on the test's X server, the real program started with
// XMODIFIERS pointing at it, and the address bar taking the composed text.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"
#include "testing/x11_input_method_server.h"

namespace vorna::ui::e2e {
namespace {

using vorna::testing::ServerStep;

TEST_F(ExplorerOnX11, TheAddressBarTakesHangulFromTheInputMethod) {
    const std::filesystem::path target = temp / "home" / "한글";
    std::filesystem::create_directories(target);
    // The whole script is set before typing: the server takes steps in the
    // order keys reach it, so a script changed while keys are under way would
    // hand its steps to the wrong keys. "~/" is three presses (Shift, grave,
    // slash), handed back and typed the local way.
    vorna::testing::ScriptedInputMethodServer input_method(
        server->display(), "vornae2e",
        {{ServerStep::Kind::hand_back, {}}, {ServerStep::Kind::hand_back, {}}, {ServerStep::Kind::hand_back, {}},
         {ServerStep::Kind::preedit, vorna::testing::han}, {ServerStep::Kind::commit, vorna::testing::hangul}});
    ASSERT_TRUE(input_method.ready());
    RunningChild program = launch({(start / "inner").string()}, {"XMODIFIERS=@im=vornae2e"});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);

    std::vector<DumpNode> nodes;
    const auto wait_for = [&](const std::function<bool(const DumpNode&)>& match) -> std::optional<DumpNode> {
        std::optional<DumpNode> found;
        eventually([&] {
            nodes = latest_nodes();
            for (const DumpNode& node : nodes) {
                if (match(node)) found = node;
            }
            return found.has_value();
        });
        return found;
    };
    const auto saved_folder = [&] {
        auto panes = saved_panes();
        return panes ? current_folder(panes->front()) : std::string();
    };

    // The current folder's crumb turns the address bar into a text field.
    const auto crumb = wait_for([](const DumpNode& node) { return node.label.starts_with("Edit folder path: "); });
    ASSERT_TRUE(crumb);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    ASSERT_TRUE(eventually([&] { return input_method.contexts > 0; })) << "the program asks for an input context";
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(crumb->x + crumb->width / 2)),
                         std::to_string(static_cast<int>(crumb->y + crumb->height / 2)), "click", "1"}));
    ASSERT_TRUE(wait_for([](const DumpNode& node) { return node.element_id == "address:input"; }));

    // Plain keys go to the server and come back; then it composes 한 and commits 한글.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "~/"}));
    ASSERT_TRUE(xdotool({"key", "--delay", "50", "g", "s"}));
    ASSERT_TRUE(eventually([&] { return input_method.presses == 5; }));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(eventually([&] { return saved_folder() == target.string(); }))
        << read_text(temp / "data" / "explorer" / "workspace.json");

    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr) {
        if (auto image = vorna::testing::grab_window(server->display(), *window)) {
            (void)vorna::testing::write_png(std::filesystem::path(shots) / "explorer-input-method.png", *image);
        }
    }
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui::e2e
