// Where the end-to-end fixture aims its pointer presses: presses on one node
// one after another, quicker than a double click, must each reach the window
// as a single click, or a row clicked twice would open.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "linux/platform/click_counter.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui::e2e {
namespace {

using namespace std::chrono_literals;
using kelv::linux_platform::ClickCounter;

kelv::MouseButton button_of(const std::string& button) {
    return button == "3" ? kelv::MouseButton::right : kelv::MouseButton::left;
}

// Presses as press_at aims them, 100 ms apart, through the window's click
// counter: each stays on the node, and on a node 14 px wide or more (where
// there is room beside the centre) each counts as one click.
TEST(PressPointTest, PressesOnOneNodeEachCountAsOneClickAndStayOnTheNode) {
    const struct Case {
        const char* name;
        std::vector<std::string> buttons;
    } cases[] = {
        {"the same button five times", {"1", "1", "1", "1", "1"}},
        {"select, open the menu, select again", {"1", "3", "1", "1", "3", "3"}},
    };
    for (const Case& c : cases) {
        for (const double width : {8.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0, 20.0, 24.0, 25.0, 40.0, 200.0}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", a node " << width << " px wide");
            const DumpNode node{.x = 100, .y = 50, .width = width, .height = 22};
            ClickCounter clicks;
            std::optional<PointerPress> last;
            auto now = std::chrono::steady_clock::time_point{} + 10s;
            for (std::size_t i = 0; i < c.buttons.size(); ++i) {
                const PointerPress press = press_point(node, c.buttons[i], last);
                EXPECT_GE(press.x, node.x) << "press " << i;
                EXPECT_LT(press.x, node.x + node.width) << "press " << i;
                EXPECT_EQ(press.y, 61) << "press " << i;
                const int count =
                    clicks.press(button_of(press.button), {static_cast<float>(press.x), static_cast<float>(press.y)}, now);
                if (width >= 14) EXPECT_EQ(count, 1) << "press " << i << " at " << press.x;
                last = press;
                now += 100ms;
            }
        }
    }
}

} // namespace
} // namespace vorna::ui::e2e
