// Fake system-bus services of the power tests: a power profile daemon under
// either of its names, and the login manager's sleep signal.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "linux/dbus/sleep_wake.h"
#include "testing/dbus_services.h"
#include "test_support/patience.h"

namespace vorna::testing {

class FakeProfileDaemon : public FakeService {
public:
    FakeProfileDaemon(std::string name, std::string path, std::string profile)
        : FakeService(kelv::linux_platform::BusKind::system), name_(std::move(name)), profile_(std::move(profile)) {
        on_bus([&](sdbus::IConnection& connection) {
            object_ = sdbus::createObject(connection, path);
            object_->registerProperty("ActiveProfile").onInterface(name_).withGetter([this] {
                ++reads_;
                return profile_;
            });
            object_->registerProperty("PerformanceDegraded").onInterface(name_).withGetter([] { return std::string(); });
            object_->finishRegistration();
            connection.requestName(name_);
        });
        on_disconnect([this] { object_.reset(); });
    }
    ~FakeProfileDaemon() override { stop(); }

    // Changes the profile and says so, as the daemon does.
    void set_profile(std::string profile) {
        on_bus([&](sdbus::IConnection&) {
            profile_ = std::move(profile);
            object_->emitPropertiesChangedSignal(name_, {"ActiveProfile"});
        });
    }
    // Tells of a change of another property.
    void touch_other_property() {
        on_bus([&](sdbus::IConnection&) { object_->emitPropertiesChangedSignal(name_, {"PerformanceDegraded"}); });
    }
    int reads() const { return reads_; }

private:
    std::string name_;
    std::string profile_; // touched on the service's thread
    std::atomic<int> reads_{0};
    std::unique_ptr<sdbus::IObject> object_;
};

inline std::unique_ptr<FakeProfileDaemon> upower_profiles(std::string profile) {
    return std::make_unique<FakeProfileDaemon>("org.freedesktop.UPower.PowerProfiles",
                                               "/org/freedesktop/UPower/PowerProfiles", std::move(profile));
}
inline std::unique_ptr<FakeProfileDaemon> hadess_profiles(std::string profile) {
    return std::make_unique<FakeProfileDaemon>("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                               std::move(profile));
}

class FakeLoginManager : public FakeService {
public:
    FakeLoginManager() : FakeService(kelv::linux_platform::BusKind::system) {
        on_bus([&](sdbus::IConnection& connection) {
            object_ = sdbus::createObject(connection, "/org/freedesktop/login1");
            object_->finishRegistration();
            connection.requestName("org.freedesktop.login1");
        });
        on_disconnect([this] { object_.reset(); });
    }
    ~FakeLoginManager() override { stop(); }

    // PrepareForSleep with any argument, so a test can send one of the wrong type.
    template <class T>
    void prepare_for_sleep(T argument) {
        on_bus([&](sdbus::IConnection&) {
            auto signal = object_->createSignal("org.freedesktop.login1.Manager", "PrepareForSleep");
            signal << argument;
            object_->emitSignal(signal);
        });
    }

private:
    std::unique_ptr<sdbus::IObject> object_;
};

// The next power event, waiting up to `limit`.
inline std::optional<kelv::linux_platform::SystemPowerEvent> next_power_event(
    const kelv::linux_platform::ChannelReceiver<kelv::linux_platform::SystemPowerEvent>& receiver,
    std::chrono::milliseconds limit = vorna::testing::event_patience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto event = receiver.try_receive()) {
            return event;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

} // namespace vorna::testing
