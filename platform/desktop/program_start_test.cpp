#include "platform/desktop/program_start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::ScopedEnv;
using vorna::testing::TempFolderTest;

// Our children that have ended but were not waited for.
int defunct_children() {
    int count = 0;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(process.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto after_name = line.rfind(')');
        if (after_name == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + after_name + 1, " %c %d", &state, &parent) == 2 && state == 'Z' &&
            parent == ::getpid())
            ++count;
    }
    return count;
}

std::filesystem::path write_script(const vorna::testing::TempFolder& temp, const std::string& name,
                                   const std::string& body) {
    const auto path = temp.write_file("bin/" + name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(ProgramStart, ThreeHundredDetachedProgramsLeaveNoDefunctChildren) {
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(launch_detached("true", {}).has_value()) << i;
    int left = defunct_children();
    for (int i = 0; i < 100 && left > 0; ++i) {
        std::this_thread::sleep_for(50ms);
        left = defunct_children();
    }
    EXPECT_EQ(left, 0);
}

TEST(ProgramStart, AMissingProgramFailsWithTheStartError) {
    const auto started = launch_detached("vorna-no-such-program", {});
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().is_not_found());
    EXPECT_TRUE(run_program_with_target("/no/such/program", "x").error().is_not_found());
}

TEST(ProgramStart, ExitStatusesAreWordedAsTheSystemDoes) {
    EXPECT_EQ(exit_status_text(4 << 8), "exit status: 4");
    EXPECT_EQ(exit_status_text(9), "signal: 9 (SIGKILL)");
}

class ProgramWaitTest : public TempFolderTest {};

TEST_F(ProgramWaitTest, WaitingForAChildGivesItsEndOrTheLimit) {
    const auto start = [](std::vector<std::string> argv) {
        auto child = ChildProcess::start({.argv = std::move(argv)});
        EXPECT_TRUE(child.has_value());
        return std::move(*child);
    };
    EXPECT_TRUE(wait_child_timeout(start({"true"}), 2s, false).has_value());
    EXPECT_EQ(wait_child_timeout(start({"sh", "-c", "exit 3"}), 2s, false).error().display_text(),
              "종료 코드 Some(3)");
    EXPECT_EQ(wait_child_timeout(start({"sh", "-c", "kill -9 $$"}), 2s, false).error().display_text(),
              "종료 코드 None");
    EXPECT_EQ(wait_child_timeout(start({"sleep", "30"}), 0s, false).error().display_text(),
              "0초 안에 끝나지 않음");
    EXPECT_EQ(wait_child_timeout(start({"sleep", "30"}), 100ms, false).error().display_text(),
              "0.1초 안에 끝나지 않음");
    EXPECT_TRUE(wait_child_timeout(start({"sleep", "0.5"}), 0s, true).has_value());

    const auto quick_failure = write_script(temp, "fail", "exit 3\n");
    EXPECT_EQ(run_program_with_target(quick_failure.string(), "x").error().display_text(), "종료 코드 Some(3)");
    EXPECT_TRUE(run_program_with_target("sleep", "1").has_value());
}

TEST_F(ProgramWaitTest, ATargetWithSpacesAndPercentReachesTheProgramAsOneArgument) {
    const auto record = temp / "arguments";
    const auto script = write_script(temp, "record",
                                     "printf '%s\\n' \"$#\" \"$@\" > " + record.string() + ".tmp\nmv " +
                                         record.string() + ".tmp " + record.string() + "\n");
    const std::string target = "/home/u/My Doc 100% #1;$(x).pdf";
    ASSERT_TRUE(run_program_with_target(script.string(), target).has_value());
    EXPECT_EQ(vorna::testing::wait_for_file(record), "1\n" + target + "\n");
}

TEST_F(ProgramWaitTest, TheTerminalStartsInTheFolder) {
    const auto record = temp / "where";
    write_script(temp, "xterm", "pwd > " + record.string() + ".tmp\n/bin/mv " + record.string() + ".tmp " +
                                    record.string() + "\n");
    const auto folder = temp.make_folder("work place");
    ScopedEnv env;
    env.set("PATH", (temp / "bin").string());
    EXPECT_EQ(open_terminal(temp.write_file("file", "").string()).error().display_text(), "폴더를 고르십시오");
    ASSERT_TRUE(open_terminal(folder.string()).has_value());
    EXPECT_EQ(vorna::testing::wait_for_file(record), folder.string() + "\n");
    std::filesystem::remove(temp / "bin/xterm");
    EXPECT_EQ(open_terminal(folder.string()).error().display_text(), "설치된 터미널을 찾지 못했습니다");
}

} // namespace
} // namespace vorna::platform
