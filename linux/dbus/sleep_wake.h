// Sleep and wake: the login manager's PrepareForSleep signal, watched on the
// system bus, becomes a SystemPowerEvent on the power event channel, whose
// receiving end is a source of the main loop.
#pragma once

#include <cstdint>
#include <memory>

#include "kelv/platform/platform_types.h"
#include "linux/event_loop/channel.h"

namespace kelv::linux_platform {

class BusThread;

struct SystemPowerEvent {
    enum class Kind : std::uint8_t { will_sleep, did_wake, power_mode_changed };
    Kind kind = Kind::will_sleep;
    kelv::PowerMode mode = kelv::PowerMode::undetermined; // for power_mode_changed
};

// Follows PrepareForSleep from construction on, on a thread of its own: true
// sends will-sleep, false did-wake. A failure (no system bus, a refused
// subscription, a signal that does not carry a boolean) is logged once at
// debug level and ends the watching for good.
class SleepWakeWatcher {
public:
    explicit SleepWakeWatcher(ChannelSender<SystemPowerEvent> events);
    ~SleepWakeWatcher();
    SleepWakeWatcher(const SleepWakeWatcher&) = delete;
    SleepWakeWatcher& operator=(const SleepWakeWatcher&) = delete;

private:
    struct Watch;
    std::shared_ptr<Watch> watch_;
    std::unique_ptr<BusThread> thread_; // last: stopped first
};

} // namespace kelv::linux_platform
