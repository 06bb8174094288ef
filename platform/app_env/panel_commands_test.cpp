#include "platform/app_env/panel_commands.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/app_env/data_folder.h"
#include "platform/app_env/single_instance.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;

std::string ended_at_once(const char* code) { return std::string("/bin/sh 실행 직후 종료: 종료 코드 ") + code; }

// The children table and the quit flag are the process's own: the scenario
// runs in a fresh process of this binary, with its own data and temporary
// folders.
TEST(PanelCommandsChild, Run) {
    if (!std::getenv("VORNA_TEST_PANEL")) GTEST_SKIP() << "runs as a child of PanelCommands.FromStartToFullQuit";
    // No "vorna" beside the test binary.
    EXPECT_EQ(launch_panel_process().error().message(), "vorna 실행 파일을 찾을 수 없음");
    EXPECT_EQ(open_panel_settings().error().message(), "vorna 실행 파일을 찾을 수 없음");

    EXPECT_EQ(spawn_program_process(panel_child_kind, false, "/bin/sh", {"-c", "exit 3"}).error().message(),
              ended_at_once("Some(3)"));
    EXPECT_EQ(spawn_program_process(panel_child_kind, false, "/bin/sh", {"-c", "kill -9 $$"}).error().message(),
              ended_at_once("None"));
    EXPECT_EQ(spawn_program_process(panel_child_kind, false, "/bin/sh", {"-c", "exit 0"}), SpawnOutcome::started);
    EXPECT_EQ(spawn_program_process(panel_child_kind, true, "/nonexistent/vorna", {}).error().message(),
              "/nonexistent/vorna 실행 실패");
    // A panel that keeps running is kept; a second start of its kind is skipped.
    EXPECT_EQ(spawn_program_process(panel_child_kind, false, "/bin/sleep", {"30"}), SpawnOutcome::started);
    EXPECT_EQ(spawn_program_process(panel_child_kind, true, "/bin/sleep", {"30"}), SpawnOutcome::already_running);

    // A running panel (this process plays it) gets "cmd:settings".
    EXPECT_FALSE(is_instance_running(false));
    auto outcome = acquire_single_instance(single_instance_dir(), InstanceRole::panel, data_folder(), "");
    ASSERT_TRUE(std::holds_alternative<Primary>(outcome));
    auto& panel = std::get<Primary>(outcome);
    EXPECT_TRUE(is_instance_running(false));
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> received;
    {
        SingleInstanceListener listener(std::move(panel.listener), [&](InstanceMessage message) {
            std::lock_guard lock(mutex);
            received.push_back(message.payload.value_or(""));
            arrived.notify_all();
        });
        EXPECT_TRUE(open_panel_settings());
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, 5s, [&] { return !received.empty(); });
        EXPECT_EQ(received, std::vector<std::string>{"cmd:settings"});
    }
    // Full quit with a kept panel that does not listen: killed after 2 whole
    // seconds; afterwards nothing new starts.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(send_panel_quit());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, 5s);
    EXPECT_FALSE(send_panel_quit()) << "no panel left to stop";
    auto refused = spawn_program_process(panel_child_kind, false, "/bin/sh", {"-c", "exit 0"});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().quit_in_progress);
    EXPECT_EQ(refused.error().message(), "완전 종료가 진행 중이라 새로 띄우지 않음");
    // The panel's lock is still held (it runs, not listening): no start is
    // tried, and the command loop ends at once.
    EXPECT_TRUE(open_panel_settings()) << "does nothing once a full quit began";
    // No panel holds the lock and there is no "vorna" to start: the full quit
    // still answers first.
    panel.lock.reset();
    EXPECT_FALSE(is_instance_running(false));
    EXPECT_TRUE(open_panel_settings());
    auto not_launched = launch_panel_process();
    ASSERT_FALSE(not_launched);
    EXPECT_TRUE(not_launched.error().quit_in_progress);
    EXPECT_EQ(not_launched.error().message(), "완전 종료가 진행 중이라 새로 띄우지 않음");
}

TEST(PanelCommands, FromStartToFullQuit) {
    testing::TempFolder temp;
    auto child = testing::run_child({running_executable()->string(), "--gtest_filter=PanelCommandsChild.Run"},
                                    {.time_limit = 60s,
                                     .extra_environment = {"VORNA_TEST_PANEL=1", "VORNA_DATA_DIR=" + (temp / "data").string(),
                                                           "TMPDIR=" + temp.path().string()}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

// A start still running on a worker when the program exits (the panel was
// asked for just before the quit) must find the table of children whole: the
// exit handler below runs after the table's destructor would have, lets the
// start go on and waits for it. Run in a fresh process of this binary, so
// that the handler is registered before the table first exists.
TEST(PanelCommandsAtExit, AStartOutlivingMainFindsTheChildrenWhole) {
    if (std::getenv("VORNA_TEST_PANEL_EXIT") != nullptr) {
        static auto* go_on = new std::promise<void>;
        static auto* thread = new std::thread;
        std::atexit([] {
            go_on->set_value();
            thread->join();
        });
        // A panel that keeps running is in the table when the program exits.
        EXPECT_EQ(spawn_program_process(panel_child_kind, false, "/bin/sleep", {"30"}), SpawnOutcome::started);
        *thread = std::thread([released = go_on->get_future()] {
            released.wait();
            const auto again = spawn_program_process(panel_child_kind, true, "/bin/sleep", {"30"});
            // Printed, since a failed expectation this late reaches no report.
            std::printf("second start: %s\n", again == SpawnOutcome::already_running ? "skipped" : "not skipped");
            std::fflush(stdout);
        });
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    testing::TempFolder temp;
    const auto child = testing::run_child(
        {running_executable()->string(), "--gtest_filter=PanelCommandsAtExit.*"},
        {.extra_environment = {"VORNA_TEST_PANEL_EXIT=1", "VORNA_DATA_DIR=" + (temp / "data").string(),
                               "TMPDIR=" + temp.path().string()}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("second start: skipped"), std::string::npos) << child.out << child.err;
}

} // namespace
} // namespace vorna::platform
