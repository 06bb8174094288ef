#include "platform/media/tool_runner.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;

ChildStart shell(std::string script) { return ChildStart{.argv = {"/bin/sh", "-c", std::move(script)}}; }

TEST(RunToolCapture, LimitsStatusesAndTimeOut) {
    EXPECT_EQ(run_tool_capture(shell("printf 12345"), 5, 30s), "12345");
    EXPECT_EQ(run_tool_capture(shell("printf 123456"), 5, 30s), std::nullopt);
    EXPECT_EQ(run_tool_capture(shell("head -c 3000000 /dev/zero"), 3'000'000, 30s)->size(), 3'000'000u);
    // Standard error is not captured, and its volume does not matter.
    EXPECT_EQ(run_tool_capture(shell("head -c 3000000 /dev/zero >&2; printf ok"), 2, 30s), "ok");

    const std::uint64_t before = tool_launch_failures();
    EXPECT_EQ(run_tool_capture(shell("printf x; exit 1"), 10, 30s), std::nullopt);
    EXPECT_EQ(tool_launch_failures(), before);
    EXPECT_EQ(run_tool_capture(shell("exit 127"), 10, 30s), std::nullopt);
    EXPECT_EQ(run_tool_capture(shell("exit 126"), 10, 30s), std::nullopt);
    EXPECT_EQ(run_tool_capture(ChildStart{.argv = {"/nonexistent/tool"}}, 10, 30s), std::nullopt);
    EXPECT_EQ(tool_launch_failures(), before + 3);

    // A child that never ends is killed at the time-out.
    const auto hung = run_tool_capture(shell("printf started; exec sleep 1000"), 100, 1s);
    EXPECT_EQ(hung, std::nullopt);
    EXPECT_EQ(run_tool_capture(shell("kill -9 $$"), 10, 30s), std::nullopt);
}

} // namespace
} // namespace vorna::platform
