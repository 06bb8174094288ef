#include "kelv/app/app.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "kelv/element/media.h"
#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

using namespace std::chrono_literals;

struct Counter {
    int count = 0;
    void bump(Context<Counter>& cx) {
        ++count;
        cx.notify();
        cx.emit(std::string("bumped"));
    }
};

struct Watcher {
    int seen = 0;
    std::vector<std::string> events;
    Subscription observation;
    Subscription subscription;
};

TEST(AppTest, ObserversAndSubscriptionsFollowNotifyAndEmitUntilDropped) {
    TestApp t;
    auto counter = t.app().new_entity_value(Counter{});
    auto watcher = t.app().new_entity<Watcher>([&](Context<Watcher>& cx) {
        Watcher w;
        w.observation = cx.observe<Counter>(counter, [](Watcher& self, Entity<Counter>, Context<Watcher>&) { ++self.seen; });
        w.subscription = cx.subscribe<std::string, Counter>(
            counter, [](Watcher& self, Entity<Counter>, const std::string& e, Context<Watcher>&) { self.events.push_back(e); });
        return w;
    });
    counter.update(t.app(), [](Counter& c, Context<Counter>& cx) { c.bump(cx); });
    EXPECT_EQ(watcher.read(t.app()).seen, 1);
    EXPECT_EQ(watcher.read(t.app()).events, (std::vector<std::string>{"bumped"}));
    watcher.update(t.app(), [](Watcher& w, Context<Watcher>&) { w.observation = Subscription(); });
    counter.update(t.app(), [](Counter& c, Context<Counter>& cx) { c.bump(cx); });
    EXPECT_EQ(watcher.read(t.app()).seen, 1) << "dropped observation";
    EXPECT_EQ(watcher.read(t.app()).events.size(), 2u);

    auto weak = counter.downgrade();
    counter = Entity<Counter>();
    EXPECT_FALSE(weak.update(t.app(), [](Counter&, Context<Counter>&) {})) << "the entity is gone with its last handle";
}

TEST(AppTest, GlobalsAndLastWindowClosedHook) {
    TestApp t;
    t.app().set_global<std::string>("light");
    t.app().global<std::string>() = "dark";
    EXPECT_EQ(*t.app().try_global<std::string>(), "dark");
    EXPECT_EQ(t.app().try_global<int>(), nullptr);

    int closed = 0;
    t.app().on_last_window_closed([&](App& app) {
        ++closed;
        app.quit();
    });
    auto a = t.open_window({10, 10}, [](Window&, App&) { return AnyElement(div()); });
    auto b = t.open_window({10, 10}, [](Window&, App&) { return AnyElement(div()); });
    EXPECT_NE(a, b);
    t.platform_window(a).simulate_close_request();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(t.app().windows(), (std::vector<WindowId>{b}));
    t.platform_window(b).simulate_close_request();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(t.platform().quit_requested());
}

struct Loader {
    std::string status = "idle";
    Task<void> task;
    void start(Context<Loader>& cx) {
        task = cx.spawn([weak = cx.weak_entity()](AsyncApp& app) -> Task<void> {
            auto value = co_await app.background().spawn([] { return std::string("loaded"); });
            co_await app.timer(100ms);
            weak.update(app, [&](Loader& self, Context<Loader>& cx) {
                self.status = value;
                cx.notify();
            });
        });
    }
};

TEST(AppTest, ViewTasksUpdateThroughWeakHandlesAndRedrawTheWindow) {
    TestApp t;
    auto loader = t.app().new_entity_value(Loader{});
    struct Root {
        Entity<Loader> loader;
        AnyElement render(Window&, Context<Root>& cx) {
            return div().child(text(loader.read(cx.app()).status).id("status"));
        }
    };
    auto root = t.app().new_entity_value(Root{loader});
    auto w = t.open_view(Size{200, 50}, root);
    int frames = t.window(w).frames_drawn();
    loader.update(t.app(), [](Loader& l, Context<Loader>& cx) { l.start(cx); });
    t.run_until_parked();
    EXPECT_EQ(loader.read(t.app()).status, "idle");
    t.advance_clock(100ms);
    EXPECT_EQ(loader.read(t.app()).status, "loaded");
    EXPECT_GT(t.window(w).frames_drawn(), frames) << "notify redraws the window";
    auto* status = dynamic_cast<TextElement*>(t.window(w).element_by_id("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text, "loaded");
}

TEST(AppDeathTest, MainThreadStateTouchedFromAnotherThreadAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void(TestApp&, Entity<Counter>&, WindowId)> touch;
    } cases[] = {
        {"updating an entity", [](TestApp& t, Entity<Counter>& c, WindowId) { c.update(t.app(), [](Counter&, Context<Counter>&) {}); }},
        {"reading an entity", [](TestApp& t, Entity<Counter>& c, WindowId) { (void)c.read(t.app()); }},
        {"creating an entity", [](TestApp& t, Entity<Counter>&, WindowId) { (void)t.app().new_entity_value(Counter{}); }},
        {"notifying an entity", [](TestApp& t, Entity<Counter>& c, WindowId) { t.app().notify(c.id()); }},
        {"drawing a window", [](TestApp& t, Entity<Counter>&, WindowId w) { t.window(w).draw(); }},
        {"spawning a foreground task",
         [](TestApp& t, Entity<Counter>&, WindowId) {
             auto task = t.app().foreground_executor().spawn([]() -> Task<void> { co_return; });
         }},
    };
    for (auto& c : cases) {
        EXPECT_DEATH(
            {
                TestApp t;
                auto counter = t.app().new_entity_value(Counter{});
                auto w = t.open_window({10, 10}, [](Window&, App&) { return AnyElement(div()); });
                std::thread([&] { c.touch(t, counter, w); }).join();
            },
            std::string("kelv: ") + c.what + " off the main thread")
            << c.what;
    }
}

TEST(AppDeathTest, UpdatingAnEntityInsideItsOwnUpdateOrBuildAbortsNamingItsType) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* message;
        std::function<void(TestApp&)> update;
    } cases[] = {
        {"re-entrant update of entity [0-9]+ of type .*Counter: an update of it is already running",
         [](TestApp& t) {
             auto counter = t.app().new_entity_value(Counter{});
             counter.update(t.app(), [&](Counter&, Context<Counter>&) {
                 counter.update(t.app(), [](Counter& c, Context<Counter>&) { ++c.count; });
             });
         }},
        {"update of entity [0-9]+ of type .*Counter before its value was built",
         [](TestApp& t) {
             (void)t.app().new_entity<Counter>([](Context<Counter>& cx) {
                 cx.entity().update(cx.app(), [](Counter& c, Context<Counter>&) { ++c.count; });
                 return Counter{};
             });
         }},
    };
    for (auto& c : cases) {
        EXPECT_DEATH(
            {
                TestApp t;
                c.update(t);
            },
            std::string("kelv: ") + c.message)
            << c.message;
    }
}

}  // namespace
}  // namespace kelv
