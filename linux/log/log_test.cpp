#include "linux/log/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "test_support/child_process.h"

namespace kelv::linux_platform {
namespace {

// A thread still logging when the program exits (a detached worker, a search
// still running) must find the sink whole: the exit handler below runs after
// the sink's destructor would have, lets the thread log and waits for it. Run
// in a fresh process of this binary, so that the handler is registered before
// the sink first exists. The sink keeps state on the heap, as a real one
// (a file, a list of lines) does.
TEST(LogAtExit, AThreadLoggingAfterMainReturnedReachesTheSinkWhole) {
    if (std::getenv("VORNA_TEST_LOG_EXIT") != nullptr) {
        static auto* go_on = new std::promise<void>;
        static auto* thread = new std::thread;
        std::atexit([] {
            go_on->set_value();
            thread->join();
        });
        set_log_sink([prefix = std::make_shared<std::string>("logged at exit: ")](LogLevel, std::string_view,
                                                                                  std::string_view message) {
            std::printf("%s%.*s\n", prefix->c_str(), static_cast<int>(message.size()), message.data());
            std::fflush(stdout);
        });
        *thread = std::thread([released = go_on->get_future()] {
            released.wait();
            log(LogLevel::info, "test", "after the statics");
        });
        std::exit(0);
    }
    const auto child = vorna::testing::run_child(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=LogAtExit.*"},
        {.extra_environment = {"VORNA_TEST_LOG_EXIT=1"}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("logged at exit: after the statics"), std::string::npos) << child.out << child.err;
}

} // namespace
} // namespace kelv::linux_platform
