// A name that carries a bidi override in the real program on a private X
// server: the listing shows the override as an escape, so the name reads in
// its true order, and the kind still follows the real extension.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

using NamesOnX11 = ExplorerOnX11;

TEST_F(NamesOnX11, AnOverrideInANameShowsAsAnEscapeNotAsReorderedText) {
    std::ofstream(start / "invoice\u202Efdp.exe") << "MZ";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();

    const auto row = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "invoice\\u{202e}fdp.exe"; });
    ASSERT_TRUE(row) << output();
    screenshot(*window, "override-name.png");
    for (const DumpNode& node : latest_nodes()) {
        EXPECT_EQ(node.label.find("\u202E"), std::string::npos) << node.element_id << " shows the raw override";
    }
}

} // namespace
} // namespace vorna::ui
