#include "linux/dbus/power_profiles.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "linux/dbus/bus.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {
namespace {

struct ProfileService {
    const char* name; // also the interface
    const char* path;
};
constexpr std::array<ProfileService, 2> profile_services{{
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
}};

void monitor_failed(const std::string& error) {
    log(LogLevel::debug, platform_log_target, "failed to monitor system power mode: " + error);
}

} // namespace

kelv::PowerMode power_mode_from_profile(std::string_view profile) {
    if (profile == "power-saver") {
        return kelv::PowerMode::power_saver;
    }
    if (profile == "balanced") {
        return kelv::PowerMode::balanced;
    }
    if (profile == "performance") {
        return kelv::PowerMode::performance;
    }
    return kelv::PowerMode::undetermined;
}

// The subscriptions and the last mode sent; touched on the bus thread only.
struct PowerModeMonitor::Watch {
    ChannelSender<SystemPowerEvent> events;
    std::vector<std::unique_ptr<sdbus::IProxy>> readers;
    std::vector<sdbus::Slot> subscriptions;
    std::optional<kelv::PowerMode> last_sent;
    bool ended = false;

    explicit Watch(ChannelSender<SystemPowerEvent> sender) : events(std::move(sender)) {}

    // False when the receiving end is gone, which ends the monitor.
    bool send(kelv::PowerMode mode) {
        if (!events.send({SystemPowerEvent::Kind::power_mode_changed, mode})) {
            monitor_failed("the power event channel is closed");
            ended = true;
            return false;
        }
        return true;
    }

    void read_pass() {
        if (ended) {
            return;
        }
        auto mode = kelv::PowerMode::undetermined;
        for (std::size_t i = 0; i < profile_services.size(); ++i) {
            try {
                const sdbus::Variant value =
                    readers[i]->getProperty("ActiveProfile").onInterface(profile_services[i].name);
                mode = power_mode_from_profile(value.get<std::string>());
                break;
            } catch (const sdbus::Error& error) {
                log(LogLevel::debug, power_log_target,
                    std::string("could not query power profile from ") + profile_services[i].name + ": " +
                        bus_error_text(error));
            }
        }
        if (last_sent != mode && send(mode)) {
            last_sent = mode;
        }
    }

    void subscribe(BusThread& thread, sdbus::IConnection& connection, const std::shared_ptr<Watch>& self) {
        // Each notification asks for a pass; passes run from the thread's queue,
        // never inside a signal handler.
        auto notify = [weak = std::weak_ptr<Watch>(self), &thread](sdbus::Message&) {
            thread.post([weak](const BusThread::Connection&) {
                if (auto watch = weak.lock()) {
                    watch->read_pass();
                }
            });
        };
        for (const auto& service : profile_services) {
            readers.push_back(sdbus::createProxy(connection, service.name, service.path));
            subscriptions.push_back(connection.addMatch(
                std::string("type='signal',sender='") + service.name + "',path='" + service.path +
                    "',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'",
                notify));
            subscriptions.push_back(connection.addMatch(
                std::string("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                            "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                    service.name + "'",
                notify));
        }
    }

    void streams_closed() {
        subscriptions.clear();
        readers.clear();
        if (ended) {
            return;
        }
        ended = true;
        if (send(kelv::PowerMode::undetermined)) {
            monitor_failed("power profile notification streams closed");
        }
    }
};

PowerModeMonitor::PowerModeMonitor(ChannelSender<SystemPowerEvent> events)
    : watch_(std::make_shared<Watch>(std::move(events))),
      thread_(std::make_unique<BusThread>("power-mode", BusKind::system)) {
    BusThread* thread = thread_.get();
    thread_->post([watch = watch_, thread](const BusThread::Connection& connection) {
        if (!connection) {
            monitor_failed(connection.error().message);
            watch->ended = true;
            return;
        }
        try {
            watch->subscribe(*thread, **connection, watch);
        } catch (const sdbus::Error& error) {
            monitor_failed(bus_error_text(error));
            watch->ended = true;
            watch->subscriptions.clear();
            watch->readers.clear();
            return;
        }
        thread->on_disconnect([watch, thread] {
            if (thread->stopping()) {
                watch->ended = true;
                watch->subscriptions.clear();
                watch->readers.clear();
            } else {
                watch->streams_closed();
            }
        });
        watch->read_pass();
    });
}

PowerModeMonitor::~PowerModeMonitor() { thread_.reset(); }

} // namespace kelv::linux_platform
