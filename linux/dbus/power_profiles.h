// The system's power profile, read from the profile daemon on the system bus
// under either of its two names, and sent as a power-mode event whenever it
// changes.
#pragma once

#include <memory>
#include <string_view>

#include "kelv/platform/platform_types.h"
#include "linux/dbus/sleep_wake.h"
#include "linux/event_loop/channel.h"

namespace kelv::linux_platform {

class BusThread;

// "power-saver", "balanced" and "performance", compared exactly; anything else is undetermined.
kelv::PowerMode power_mode_from_profile(std::string_view profile);

// From construction on, on a thread of its own: reads ActiveProfile from the
// first service that answers and sends the mode when it differs from the last
// one sent (the first read always sends). Every PropertiesChanged of either
// service and every change of their names' owners starts a new read. When
// the bus connection ends, undetermined is sent and the monitor ends; failures
// are logged at debug level and end it too. It is never restarted.
class PowerModeMonitor {
public:
    explicit PowerModeMonitor(ChannelSender<SystemPowerEvent> events);
    ~PowerModeMonitor();
    PowerModeMonitor(const PowerModeMonitor&) = delete;
    PowerModeMonitor& operator=(const PowerModeMonitor&) = delete;

private:
    struct Watch;
    std::shared_ptr<Watch> watch_;
    std::unique_ptr<BusThread> thread_; // last: stopped first
};

} // namespace kelv::linux_platform
