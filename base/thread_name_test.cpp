#include "base/thread_name.h"

#include <gtest/gtest.h>

namespace vorna::base {
namespace {

TEST(ThreadNameTest, LongNamesKeepTheirStartInWholeCharacters) {
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"Worker-3", "Worker-3"},
        {"ExactlyFifteen!", "ExactlyFifteen!"},
        {"BackgroundWorker-12", "BackgroundWorke"},
        // Hangul takes 3 bytes a character: the second one would straddle byte 15.
        {"0123456789작업", "0123456789작"},
    };
    for (const auto& c : cases) EXPECT_EQ(thread_name_for(c.name), c.expected) << c.name;
}

} // namespace
} // namespace vorna::base
