#include "test_support/child_process.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

TEST(RunChild, CapturesOutputStatusAndInput) {
    auto r = run_child({"sh", "-c", "cat; echo err >&2; exit 3"}, {.input = "hello"});
    EXPECT_EQ(r.out, "hello");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_FALSE(r.timed_out);
}

TEST(RunChild, KillsAChildThatOverrunsItsLimit) {
    auto r = run_child({"sleep", "30"}, {.time_limit = std::chrono::milliseconds(200)});
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
}

TEST(RunChild, ReportsAMissingProgram) {
    auto r = run_child({"/nonexistent/program"});
    EXPECT_EQ(r.exit_code, 127);
}

TEST(ChildrenRunning, CountsLiveChildrenOfANamedProgramAndUnreapedOnesWhenAsked) {
    const pid_t self = ::getpid();
    EXPECT_EQ(children_running(self, "sleep", true), 0);
    {
        RunningChild first = RunningChild::start({"/usr/bin/sleep", "30"}, {}, "/dev/null");
        RunningChild second = RunningChild::start({"/usr/bin/sleep", "30"}, {}, "/dev/null");
        ASSERT_GT(first.pid(), 0);
        ASSERT_GT(second.pid(), 0);
        EXPECT_EQ(children_running(self, "sleep"), 2);
        EXPECT_EQ(children_running(self, "sleeper"), 0);
        EXPECT_EQ(children_running(first.pid(), "sleep"), 0);
        // Ended but not reaped until `first` goes.
        ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
        EXPECT_TRUE(eventually([&] { return children_running(self, "sleep") == 1; }));
        EXPECT_EQ(children_running(self, "sleep", true), 2);
    }
    EXPECT_EQ(children_running(self, "sleep", true), 0);
}

} // namespace
} // namespace vorna::testing
