#include "kelv/testing/test_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace kelv {
namespace {

TEST(TestAppTest, ClickIdClicksTheElementAndAMissingIdFailsNamingIt) {
    TestApp t;
    int clicks = 0;
    auto w = t.open_window({200, 100}, [&](Window&, App&) {
        return div().size_full().child(
            div().id("ok").w(50).h(20).on_click([&](const ClickEvent&, Window&, App&) { ++clicks; }));
    });
    t.click_id(w, "ok");
    EXPECT_EQ(clicks, 1);
    EXPECT_THAT([&] { t.click_id(w, "not-there"); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr("no element with id \"not-there\"")));
    EXPECT_EQ(clicks, 1);
}

// A test that ends while a coroutine waits on a timer or on queued work leaves nothing
// behind: the waiting coroutine, and what it holds, go with the test's app.
TEST(TestAppTest, WorkStillWaitingWhenTheAppGoesIsDroppedWithIt) {
    auto held_by_timer_waiter = std::make_shared<int>(1);
    auto held_by_queued_work = std::make_shared<int>(2);
    const std::weak_ptr<int> timer_waiter = held_by_timer_waiter;
    const std::weak_ptr<int> queued_work = held_by_queued_work;
    {
        TestApp t;
        t.app()
            .foreground_executor()
            .spawn([&t, held = std::move(held_by_timer_waiter)]() -> Task<void> {
                co_await t.app().foreground_executor().timer(std::chrono::hours(1));
            })
            .detach();
        t.run_until_parked();
        t.app().foreground_executor().post([held = std::move(held_by_queued_work)] {});
    }
    EXPECT_TRUE(timer_waiter.expired()) << "the coroutine waiting on its timer outlived the app";
    EXPECT_TRUE(queued_work.expired()) << "queued work outlived the app";
}

}  // namespace
}  // namespace kelv
