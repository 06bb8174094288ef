#include "kelv/testing/test_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kelv
