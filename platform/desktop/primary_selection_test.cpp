#include "platform/desktop/primary_selection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/mounts/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "test_support/xvfb.h"
#include "test_support/child_process.h"
#include "test_support/patience.h"

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::ScopedEnv;
using vorna::testing::TempFolderTest;

class PrimarySelectionToolTest : public TempFolderTest {
protected:
    void SetUp() override {
        temp.make_folder("bin");
        env_.set("PATH", (temp / "bin").string());
    }
    void tool(const std::string& name, const std::string& body) {
        const auto path = temp.write_file("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    ScopedEnv env_;
};

TEST_F(PrimarySelectionToolTest, TriesTheToolsInOrderUntilOneGivesText) {
    const auto log = (temp / "tried").string();
    struct Case {
        const char* what;
        std::optional<std::string> wayland;
        const char* tried;
    };
    const Case cases[] = {
        {"Wayland's tool first in a Wayland session", "wayland-0", "wl-paste\n"},
        {"an empty WAYLAND_DISPLAY is no session", "", "xclip\nxsel\nwl-paste\n"},
        {"X11 order, blank answers moving on", std::nullopt, "xclip\nxsel\nwl-paste\n"},
    };
    for (const char* name : {"wl-paste", "xclip", "xsel"}) {
        // Only Wayland's tool has a selection; the others print blanks.
        const std::string said = std::string(name) == "wl-paste" ? "printf '  word \\n'" : "printf ' \\n'";
        tool(name, "echo " + std::string(name) + " >> " + log + "\n" + said + "\n");
    }
    for (const auto& c : cases) {
        std::filesystem::remove(log);
        env_.set("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(primary_selection_text(), "word") << c.what;
        EXPECT_EQ(vorna::testing::read_file(log), c.tried) << c.what;
    }
}

TEST_F(PrimarySelectionToolTest, MissingFailingAndHangingToolsAreSkipped) {
    env_.set("WAYLAND_DISPLAY", std::nullopt);
    tool("xsel", "printf 'from xsel'\n");
    EXPECT_EQ(primary_selection_text(), "from xsel"); // xclip is missing

    tool("xclip", "printf 'failed'\nexit 1\n");
    EXPECT_EQ(primary_selection_text(), "from xsel");

    tool("xclip", "exec /bin/sleep 60\n");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(primary_selection_text(), "from xsel");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

    std::filesystem::remove(temp / "bin/xsel");
    EXPECT_EQ(primary_selection_text(), std::nullopt);
}

TEST_F(PrimarySelectionToolTest, ALongSelectionIsCutAtItsLimit) {
    env_.set("WAYLAND_DISPLAY", std::nullopt);
    // 65,535 letters and a three-byte character across the limit.
    temp.write_file("long", std::string(65'535, 'a') + "가" + std::string(10'000, 'b'));
    tool("xclip", "/bin/cat " + (temp / "long").string() + " || true\nexit 0\n");
    const auto text = primary_selection_text();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, std::string(65'535, 'a') + "\xef\xbf\xbd");
}

TEST(PrimarySelectionOnX11, ReadsWhatAnotherProgramSelected) {
    auto server = vorna::testing::Xvfb::start({.width = 64, .height = 64});
    ASSERT_TRUE(server) << server.error();
    ScopedEnv env;
    env.set("WAYLAND_DISPLAY", std::nullopt).set("DISPLAY", server->display());
    ChildStart start{.argv = {"xclip", "-selection", "primary", "-i"}, .with_input = true};
    start.output = ChildStart::Stream::null;
    start.error = ChildStart::Stream::null;
    auto selecting = ChildProcess::start(start);
    ASSERT_TRUE(selecting.has_value());
    ASSERT_TRUE(selecting->write_input("  선택한 글  \n").has_value());
    selecting->input().reset();
    ASSERT_EQ(selecting->wait_until(std::chrono::steady_clock::now() + vorna::testing::event_patience), 0);
    // xclip takes the selection in a child of its own after the process
    // waited for has ended: wait until another reader sees it owned.
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (vorna::testing::run_child({"xclip", "-o", "-selection", "primary"}, {.extra_environment = {"DISPLAY=" + server->display()}}).out !=
               "  선택한 글  \n" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(primary_selection_text(), "선택한 글");
}

} // namespace
} // namespace vorna::platform
