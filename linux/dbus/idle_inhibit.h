// Keeping the machine from suspending through the desktop portal's Inhibit
// interface. The exchange runs on a session-bus thread; the caller's task
// waits on the main thread, at most for the time-out. A granted inhibition
// lasts until its guard is released or dropped, either of which sends the
// request's one Close.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "kelv/app/platform.h"
#include "kelv/executor/executor.h"

namespace kelv::linux_platform {

class BusThread;

using IdleSleepResult = std::expected<std::unique_ptr<kelv::IdleSleepGuard>, kelv::Error>;

class IdleSleepInhibitor {
public:
    static constexpr std::chrono::seconds acquisition_time_limit{10};

    IdleSleepInhibitor(kelv::ForegroundExecutor foreground, kelv::BackgroundExecutor background);
    ~IdleSleepInhibitor();
    IdleSleepInhibitor(const IdleSleepInhibitor&) = delete;
    IdleSleepInhibitor& operator=(const IdleSleepInhibitor&) = delete;

    // Main thread; never blocks. `time_limit` is the acquisition time limit
    // except in tests, which cannot wait ten seconds.
    kelv::Task<IdleSleepResult> prevent_idle_sleep(
        std::string reason,
        std::chrono::milliseconds time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(acquisition_time_limit));

private:
    struct Requests;
    kelv::ForegroundExecutor foreground_;
    kelv::BackgroundExecutor background_;
    std::shared_ptr<Requests> requests_;
    // Guards hold it weakly, so a guard released after the platform has gone sends nothing.
    std::shared_ptr<BusThread> thread_;
};

} // namespace kelv::linux_platform
