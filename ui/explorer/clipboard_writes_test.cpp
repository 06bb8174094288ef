#include "ui/explorer/clipboard_writes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vorna::ui {
namespace {

TEST(ClipboardWrites, WritesRunInOrderAndAPasteWaitsOnlyForThoseBegunBeforeIt) {
    ClipboardWrites writes;
    EXPECT_TRUE(writes.wait_written(writes.latest(), {})) << "nothing written yet: nothing to wait for";
    const std::uint64_t first = writes.begin();
    const std::uint64_t second = writes.begin();
    EXPECT_EQ(writes.latest(), second);

    std::stop_source give_up;
    give_up.request_stop();
    EXPECT_FALSE(writes.wait_written(first, give_up.get_token())) << "a paste that gave up stops waiting";

    std::atomic<bool> first_finished = false;
    std::thread later([&] {
        writes.wait_turn(second);
        EXPECT_TRUE(first_finished) << "the second write waited for the first";
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // room for a second write that would not wait
    first_finished = true;
    writes.finish(first);
    later.join();

    EXPECT_TRUE(writes.wait_written(first, {})) << "a write begun after the paste does not hold it back";
    writes.finish(second);
    EXPECT_TRUE(writes.wait_written(second, {}));
}

} // namespace
} // namespace vorna::ui
