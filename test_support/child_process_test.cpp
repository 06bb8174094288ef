#include "test_support/child_process.h"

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

} // namespace
} // namespace vorna::testing
