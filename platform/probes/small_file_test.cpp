#include "platform/probes/small_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

// The readers of /proc take a failed read for a process that has just ended:
// a read that fails once the file is open must be none, never an exception
// (a stream's iterator throws there, and that ended the program).
TEST(SmallFile, AReadThatFailsAfterTheOpenIsNone) {
    vorna::testing::TempFolder temp;
    temp.write_file("small.txt", "abc");
    EXPECT_EQ(read_small_file((temp / "small.txt").string()), "abc");
    EXPECT_EQ(read_small_file((temp / "small.txt").string(), 2), std::nullopt) << "over the limit";
    EXPECT_EQ(read_small_file((temp / "missing").string()), std::nullopt);
    EXPECT_EQ(read_small_file(temp.path().string()), std::nullopt) << "a folder opens, and its read fails";

    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(read_small_file("/proc/" + std::to_string(child) + "/stat"), std::nullopt);
    EXPECT_TRUE(read_small_file("/proc/self/stat").has_value());
}

} // namespace
} // namespace vorna::platform
