#include "platform/mounts/child_process.h"

#include <gtest/gtest.h>

#include "test_support/patience.h"

namespace vorna::platform {
namespace {

// A child that writes 100 KiB to its error stream before a word to its
// output: both pipes are drained together, so it never waits on us.
TEST(RunCaptured, KeepsTheFirstOrTheLastBytesOfALongErrorStream) {
    const ChildStart start{.argv = {"/bin/sh", "-c",
                                    "i=0; while [ $i -lt 1024 ]; do printf '%0100d' $i >&2; i=$((i + 1)); done;"
                                    " printf end >&2; echo out"}};
    const auto deadline = std::chrono::steady_clock::now() + testing::event_patience;
    struct Case {
        KeptPart part;
        std::string kept;
    };
    std::string all;
    for (int i = 0; i < 1024; ++i) {
        const std::string number = std::to_string(i);
        all += std::string(100 - number.size(), '0') + number;
    }
    all += "end";
    for (const Case& c : {Case{KeptPart::first, all.substr(0, 1000)}, Case{KeptPart::last, all.substr(all.size() - 1000)}}) {
        const auto run = run_captured(start, deadline, CaptureLimits{.error_limit = 1000, .error_part = c.part});
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, 0);
        EXPECT_EQ(run->output, "out\n");
        EXPECT_EQ(run->error, c.kept);
    }
}

} // namespace
} // namespace vorna::platform
