#include "linux/dbus/sleep_wake.h"

#include "linux/dbus/bus.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {

// The subscription; touched on the bus thread only.
struct SleepWakeWatcher::Watch {
    ChannelSender<SystemPowerEvent> events;
    sdbus::Slot subscription;
    bool ended = false;

    static void failed(const std::string& error) {
        log(LogLevel::debug, platform_log_target, "failed to listen for system sleep/wake events: " + error);
    }
};

SleepWakeWatcher::SleepWakeWatcher(ChannelSender<SystemPowerEvent> events)
    : watch_(std::make_shared<Watch>(Watch{std::move(events), {}})),
      thread_(std::make_unique<BusThread>("sleep-wake", BusKind::system)) {
    BusThread* thread = thread_.get();
    thread_->post([watch = watch_, thread](const BusThread::Connection& connection) {
        if (!connection) {
            Watch::failed(connection.error().message);
            return;
        }
        try {
            watch->subscription = (*connection)->addMatch(
                "type='signal',sender='org.freedesktop.login1',path='/org/freedesktop/login1',"
                "interface='org.freedesktop.login1.Manager',member='PrepareForSleep'",
                [watch, thread](sdbus::Message& message) {
                    if (watch->ended) {
                        return;
                    }
                    bool sleeping = false;
                    try {
                        message >> sleeping;
                    } catch (const sdbus::Error& error) {
                        Watch::failed(bus_error_text(error));
                        watch->ended = true;
                        // A slot is not dropped from inside its own handler.
                        thread->post([watch](const BusThread::Connection&) { watch->subscription.reset(); });
                        return;
                    }
                    // A failed send means the platform is gone; the next signals find the same.
                    (void)watch->events.send({sleeping ? SystemPowerEvent::Kind::will_sleep
                                                       : SystemPowerEvent::Kind::did_wake});
                });
            thread->on_disconnect([watch] { watch->subscription.reset(); });
        } catch (const sdbus::Error& error) {
            Watch::failed(bus_error_text(error));
        }
    });
}

SleepWakeWatcher::~SleepWakeWatcher() { thread_.reset(); }

} // namespace kelv::linux_platform
