// A freshly installed version started by the install worker: the real
// program proves its start by writing the worker's token into the marker
// once its first window is drawn, and a second start on the same marker
// cannot prove anything.
#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using vorna::testing::RunningChild;
using namespace vorna::ui::e2e;

TEST_F(ExplorerOnX11, ARelaunchedVersionConfirmsItsStartOnceWithTheWorkersToken) {
    const std::filesystem::path folder = temp / "vorna-update-0123456789abcdef";
    std::filesystem::create_directories(folder);
    const std::filesystem::path marker = folder / "restarted";
    const std::string token = "0123456789abcdef0123456789ABCDEF0123456789abcdef";
    const std::vector<std::string> handoff = {"VORNA_UPDATE_MARKER=" + marker.string(), "VORNA_UPDATE_TOKEN=" + token};

    for (const char* confirmed : {"true", "false"}) {
        RunningChild program = launch({(start / "inner").string()}, handoff);
        const std::optional<std::uint32_t> window = window_of(program.pid());
        ASSERT_TRUE(window) << output();
        const std::string line = std::string("[instance] update startup confirmed: ") + confirmed + "\n";
        EXPECT_TRUE(eventually([&] { return read_text(log_file()).find(line) != std::string::npos; }))
            << read_text(log_file());
        EXPECT_EQ(read_text(marker), token) << "the token alone, written by the first start";
        ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
        EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    }
}

} // namespace
} // namespace vorna::ui
