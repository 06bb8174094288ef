#include "linux/dbus/idle_inhibit.h"

#include <gtest/gtest.h>

#include "linux/platform/platform.h"
#include "testing/dbus_services.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::FakeService;
using vorna::testing::PrivateBuses;
using vorna::testing::wait_for;

// The portal's Inhibit: records each request and answers as the test says.
class FakeInhibitPortal : public FakeService {
public:
    enum class Answer { grant, refuse, never };
    struct Request {
        std::string window;
        std::uint32_t flags = 0;
        std::string reason;
        std::string path;
    };

    explicit FakeInhibitPortal(Answer answer) : FakeService(BusKind::session), answer_(answer) {
        on_bus([this](sdbus::IConnection& connection) {
            portal_ = sdbus::createObject(connection, "/org/freedesktop/portal/desktop");
            portal_->registerMethod("Inhibit")
                .onInterface("org.freedesktop.portal.Inhibit")
                .implementedAs([this, &connection](std::string window, std::uint32_t flags,
                                                   std::map<std::string, sdbus::Variant> options) {
                    std::string sender = portal_->getCurrentlyProcessedMessage()->getSender().substr(1);
                    std::replace(sender.begin(), sender.end(), '.', '_');
                    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                                             options.at("handle_token").get<std::string>();
                    auto request = sdbus::createObject(connection, path);
                    request->registerMethod("Close").onInterface("org.freedesktop.portal.Request").implementedAs([this, path] {
                        std::lock_guard lock(mutex_);
                        closed_.push_back(path);
                    });
                    request->finishRegistration();
                    {
                        std::lock_guard lock(mutex_);
                        requests_.push_back({window, flags, options.at("reason").get<std::string>(), path});
                        objects_.push_back(std::move(request));
                    }
                    if (answer_ != Answer::never) {
                        const std::uint32_t code = answer_ == Answer::grant ? 0 : 1;
                        later([this, path, code](sdbus::IConnection&) { respond_now(path, code); });
                    }
                    return sdbus::ObjectPath(path);
                });
            portal_->finishRegistration();
            connection.requestName("org.freedesktop.portal.Desktop");
        });
        on_disconnect([this] {
            objects_.clear();
            portal_.reset();
        });
    }
    ~FakeInhibitPortal() override { stop(); }

    void respond(const std::string& path, std::uint32_t code) {
        on_bus([&](sdbus::IConnection&) { respond_now(path, code); });
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    void respond_now(const std::string& path, std::uint32_t code) {
        std::lock_guard lock(mutex_);
        for (auto& object : objects_) {
            if (object->getObjectPath() == path) {
                auto signal = object->createSignal("org.freedesktop.portal.Request", "Response");
                signal << code << std::map<std::string, sdbus::Variant>();
                object->emitSignal(signal);
            }
        }
    }

    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::string> closed_;
    std::unique_ptr<sdbus::IObject> portal_;
    std::vector<std::unique_ptr<sdbus::IObject>> objects_;
};

class IdleSleepTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(buses.ok()); }
    PrivateBuses buses;
    vorna::testing::SharedLog log;
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    kelv::ForegroundExecutor foreground() { return platform.foreground_executor(); }
};

TEST_F(IdleSleepTest, ReleaseAndADroppedGuardEachSendOneClose) {
    FakeInhibitPortal portal(FakeInhibitPortal::Answer::grant);
    std::vector<std::string> closed;
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        auto released = co_await platform.prevent_idle_sleep("copying files");
        auto dropped = co_await platform.prevent_idle_sleep("indexing");
        if (!released || !dropped) {
            ADD_FAILURE() << "not granted";
            co_return;
        }
        (*released)->release();
        released->reset();
        dropped->reset();
        co_await wait_for(foreground(), [&] { return portal.closed().size() >= 2; });
        co_await foreground().timer(200ms);
        closed = portal.closed();
    });
    const auto requests = portal.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].window, "");
    EXPECT_EQ(requests[0].flags, 4u);
    EXPECT_EQ(requests[0].reason, "copying files");
    // Two calls are two inhibitions, each closed once.
    EXPECT_NE(requests[0].path, requests[1].path);
    EXPECT_EQ(closed, (std::vector<std::string>{requests[0].path, requests[1].path}));
    EXPECT_FALSE(log.contains("Failed to release idle sleep prevention"));
}

TEST_F(IdleSleepTest, FailuresAnswerTheirTexts) {
    struct Case {
        std::optional<FakeInhibitPortal::Answer> portal; // none: no portal on the bus
        std::string message;
    };
    const Case cases[] = {
        {FakeInhibitPortal::Answer::refuse, "Idle sleep prevention request was rejected"},
        {std::nullopt, "Failed to request idle sleep prevention"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<FakeInhibitPortal> portal;
        if (c.portal) {
            portal = std::make_unique<FakeInhibitPortal>(*c.portal);
        }
        LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
        std::optional<IdleSleepResult> result;
        vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
            result = co_await platform.prevent_idle_sleep("work");
        });
        ASSERT_TRUE(result && !*result) << c.message;
        EXPECT_EQ(result->error().message, c.message);
        EXPECT_EQ(result->error().causes.size(), 1u);
    }
}

TEST(IdleSleepNoBusTest, WithoutASessionBusThePortalIsUnavailable) {
    vorna::testing::ScopedEnv env;
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    std::optional<IdleSleepResult> result;
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        result = co_await platform.prevent_idle_sleep("work");
    });
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().message, "Idle sleep prevention portal is unavailable");
}

TEST_F(IdleSleepTest, AGrantAfterTheTimeLimitIsClosedWithoutTheCaller) {
    FakeInhibitPortal portal(FakeInhibitPortal::Answer::never);
    IdleSleepInhibitor inhibitor(platform.foreground_executor(), platform.background_executor());
    std::optional<IdleSleepResult> result;
    std::vector<std::string> closed;
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        result = co_await inhibitor.prevent_idle_sleep("slow", 300ms);
        co_await wait_for(foreground(), [&] { return portal.requests().size() == 1; });
        portal.respond(portal.requests()[0].path, 0);
        co_await wait_for(foreground(), [&] { return !portal.closed().empty(); });
        closed = portal.closed();
    });
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().message, "Idle sleep prevention acquisition timed out after 10 seconds");
    ASSERT_EQ(portal.requests().size(), 1u);
    EXPECT_EQ(closed, (std::vector<std::string>{portal.requests()[0].path}));
}

} // namespace
} // namespace kelv::linux_platform
