#include "linux/dbus/notifications.h"

#include <gtest/gtest.h>

#include "linux/platform/platform.h"
#include "linux/platform/restart.h"
#include "testing/dbus_services.h"

namespace kelv::linux_platform {
namespace {

using vorna::testing::FakeService;
using vorna::testing::PrivateBuses;
using vorna::testing::SharedLog;
using vorna::testing::threads_named;
using vorna::testing::wait_for;

constexpr const char* interface_name = "org.freedesktop.Notifications";

// A notification server that records each Notify and lets the test press buttons.
class FakeNotificationServer : public FakeService {
public:
    struct Shown {
        std::uint32_t server_id;
        std::string app_name;
        std::vector<std::string> actions;
    };

    FakeNotificationServer() : FakeService(BusKind::session) {
        on_bus([this](sdbus::IConnection& connection) {
            connection.requestName(interface_name);
            object_ = sdbus::createObject(connection, "/org/freedesktop/Notifications");
            object_->registerMethod("Notify")
                .onInterface(interface_name)
                .implementedAs([this](std::string app, std::uint32_t, std::string, std::string, std::string,
                                      std::vector<std::string> actions, std::map<std::string, sdbus::Variant>,
                                      std::int32_t) {
                    std::lock_guard lock(mutex_);
                    shown_.push_back({next_id_, std::move(app), std::move(actions)});
                    return next_id_++;
                });
            object_->registerSignal("ActionInvoked").onInterface(interface_name).withParameters<std::uint32_t, std::string>();
            object_->registerSignal("NotificationClosed").onInterface(interface_name).withParameters<std::uint32_t, std::uint32_t>();
            object_->finishRegistration();
        });
        on_disconnect([this] { object_.reset(); });
    }
    ~FakeNotificationServer() override { stop(); }

    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    void invoke(std::uint32_t id, const std::string& key) {
        on_bus([&](sdbus::IConnection&) { object_->emitSignal("ActionInvoked").onInterface(interface_name).withArguments(id, key); });
    }
    void close(std::uint32_t id) {
        on_bus([&](sdbus::IConnection&) {
            object_->emitSignal("NotificationClosed").onInterface(interface_name).withArguments(id, std::uint32_t{2});
        });
    }

private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::uint32_t next_id_ = 1;
    std::unique_ptr<sdbus::IObject> object_;
};

kelv::NotificationRequest request(std::string id, std::vector<kelv::NotificationAction> actions = {}) {
    return {std::move(actions), std::move(id), "summary", "body"};
}

TEST(NotificationMessageTest, ActionsAreDefaultThenOneGeneratedKeyPerButton) {
    struct Case {
        std::vector<kelv::NotificationAction> buttons;
        std::vector<std::string> actions;
        ActionKeyTable keys;
    };
    const Case cases[] = {
        {{}, {"default", "default"}, {}},
        {{{"open", "Open"}, {"dismiss", "Later"}},
         {"default", "default", "kelv-action-0", "Open", "kelv-action-1", "Later"},
         {{"kelv-action-0", "open"}, {"kelv-action-1", "dismiss"}}},
        // One action id on two buttons: each button still has its own key.
        {{{"same", "A"}, {"same", "B"}},
         {"default", "default", "kelv-action-0", "A", "kelv-action-1", "B"},
         {{"kelv-action-0", "same"}, {"kelv-action-1", "same"}}},
    };
    for (const auto& c : cases) {
        const auto prepared = prepare_notification(request("n", c.buttons), std::string("Vorna"));
        EXPECT_EQ(prepared.message.actions, c.actions);
        EXPECT_EQ(prepared.keys, c.keys);
        EXPECT_EQ(prepared.message.app_name, "Vorna");
    }
    const auto unnamed = prepare_notification(request("n"), std::nullopt);
    EXPECT_EQ(unnamed.message.app_name, running_executable_path()->filename().string());
}

TEST(NotificationMessageTest, OutcomeKeysMapToActivations) {
    const ActionKeyTable keys{{"kelv-action-0", "a"}, {"kelv-action-1", "b"}};
    SharedLog log;
    EXPECT_EQ(notification_outcome("default", keys, "n"), (kelv::NotificationActivation{"n", std::nullopt}));
    EXPECT_EQ(notification_outcome("kelv-action-1", keys, "n"), (kelv::NotificationActivation{"n", "b"}));
    EXPECT_EQ(notification_outcome("__closed", keys, "n"), std::nullopt);
    EXPECT_EQ(notification_outcome("kelv-action-7", keys, "n"), std::nullopt);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARN kelv_linux::linux::system_notifications system "
                                                     "notification returned unknown action \"kelv-action-7\""}));
}

class SystemNotificationsTest : public ::testing::Test {
protected:
    PrivateBuses buses;
    SharedLog log;
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
};

TEST_F(SystemNotificationsTest, ActivationsBeforeTheCallbackWaitAndReachItInOrder) {
    ASSERT_TRUE(buses.ok());
    FakeNotificationServer server;
    std::vector<kelv::NotificationActivation> delivered;
    std::vector<std::string> called_by;
    platform.set_stored_text("Vorna");
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        platform.show_notification(request("buttons", {{"a", "A"}, {"b", "B"}}));
        platform.show_notification(request("dismissed"));
        platform.show_notification(request("plain"));
        platform.show_notification(request("odd", {{"a", "A"}, {"b", "B"}}));
        EXPECT_TRUE(co_await wait_for(platform.foreground_executor(), [&] { return server.shown().size() == 4; }));
        const auto shown = server.shown();
        EXPECT_EQ(shown[0].app_name, "Vorna");
        EXPECT_EQ(shown[0].actions.size(), 6u);
        server.invoke(shown[0].server_id, "kelv-action-1");
        server.close(shown[1].server_id);
        server.invoke(shown[2].server_id, "default");
        server.invoke(shown[0].server_id, "default"); // after its outcome: not followed any more
        server.invoke(shown[3].server_id, "kelv-action-7");
        // Signals are handled in order: once the last one is logged, the rest are queued.
        EXPECT_TRUE(co_await wait_for(platform.foreground_executor(),
                                      [&] { return log.contains("unknown action \"kelv-action-7\""); }));
        platform.on_notification_action([&](kelv::NotificationActivation activation) {
            delivered.push_back(activation);
            called_by.push_back("first");
            // A replacement stored during the call takes the next activation.
            platform.on_notification_action([&](kelv::NotificationActivation next) {
                delivered.push_back(next);
                called_by.push_back("second");
            });
        });
        EXPECT_TRUE(co_await wait_for(platform.foreground_executor(), [&] { return delivered.size() >= 2; }));
    });
    EXPECT_EQ(delivered, (std::vector<kelv::NotificationActivation>{{"buttons", "b"}, {"plain", std::nullopt}}));
    EXPECT_EQ(called_by, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SystemNotificationsTest, ManyUnclosedNotificationsShareOneThreadAndTheOldestAreForgotten) {
    ASSERT_TRUE(buses.ok());
    FakeNotificationServer server;
    std::vector<kelv::NotificationActivation> delivered;
    int threads = 0;
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        platform.on_notification_action([&](kelv::NotificationActivation activation) { delivered.push_back(activation); });
        for (int i = 0; i < 1000; ++i) {
            platform.show_notification(request(std::to_string(i)));
        }
        EXPECT_TRUE(co_await wait_for(platform.foreground_executor(), [&] { return server.shown().size() == 1000; },
                                      std::chrono::seconds(20)));
        threads = threads_named("system-notification");
        const auto shown = server.shown();
        server.invoke(shown.front().server_id, "default");
        server.invoke(shown[1000 - SystemNotifications::max_followed].server_id, "default");
        server.invoke(shown.back().server_id, "default");
        EXPECT_TRUE(co_await wait_for(platform.foreground_executor(), [&] { return delivered.size() >= 2; }));
    });
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(delivered, (std::vector<kelv::NotificationActivation>{{"744", std::nullopt}, {"999", std::nullopt}}));
}

TEST_F(SystemNotificationsTest, WithoutAServerShowingLogsTheBusErrorOnly) {
    ASSERT_TRUE(buses.ok());
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        platform.show_notification(request("lost"));
        EXPECT_TRUE(co_await wait_for(platform.foreground_executor(), [&] { return !log.lines().empty(); }));
    });
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("WARN kelv_linux::linux::system_notifications failed to show system notification: "))
        << lines[0];
}

TEST(SystemNotificationsNoBusTest, WithoutASessionBusShowingLogsAndReturns) {
    SharedLog log;
    vorna::testing::ScopedEnv env;
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        platform.show_notification(request("lost"));
        EXPECT_TRUE(co_await wait_for(platform.foreground_executor(),
                                      [&] { return log.contains("failed to show system notification: "); }));
    });
}

} // namespace
} // namespace kelv::linux_platform
