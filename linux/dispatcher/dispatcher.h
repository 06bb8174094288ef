// The dispatcher behind the framework's executors: background work goes to a
// pool of worker threads, main-thread work to a queue that the main event
// loop drains into idle callbacks, delayed work to a timer thread with its
// own event loop, and real-time work to a fresh thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "kelv/platform/dispatcher.h"
#include "linux/dispatcher/priority_queue.h"
#include "linux/event_loop/channel.h"
#include "linux/event_loop/event_loop.h"
#include "linux/event_loop/ping.h"

namespace kelv::linux_platform {

using kelv::Runnable;

// A delayed runnable on its way to the timer thread.
struct TimerAfter {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0; // below 1'000'000'000
    Runnable runnable;
};

// The deadline `delay` after `now`; none when it cannot be represented.
std::optional<Instant> deadline_after(Instant now, std::uint64_t seconds, std::uint32_t nanoseconds);

// One worker per available processor, but at least two.
std::size_t worker_count(std::optional<std::size_t> available_processors);

// The main thread's end of the dispatcher: its queue and the ping that wakes
// the main loop. Made before the dispatcher, registered in the main loop.
struct MainThreadQueue {
    PrioritySender<Runnable> sender;
    PriorityReceiver<Runnable> receiver;
    PingSender ping;
    PingReceiver ping_receiver;
};
std::expected<MainThreadQueue, std::string> make_main_thread_queue();

class LinuxDispatcher : public kelv::PlatformDispatcher {
public:
    // Starts the workers and the timer thread; a thread that cannot be
    // started stops the program. The calling thread becomes the main thread.
    static std::shared_ptr<LinuxDispatcher> create(PrioritySender<Runnable> main_queue, PingSender main_ping);
    ~LinuxDispatcher() override;
    LinuxDispatcher(const LinuxDispatcher&) = delete;
    LinuxDispatcher& operator=(const LinuxDispatcher&) = delete;

    bool is_main_thread() override;
    void dispatch(Runnable runnable, Priority priority) override;
    // Gives the runnable back when the main thread no longer takes work.
    std::optional<Runnable> dispatch_on_main_thread(Runnable runnable, Priority priority) override;
    std::optional<Runnable> dispatch_on_main_thread_low(Runnable runnable) override;
    // Runs the runnable on the timer thread itself once the delay has passed.
    void dispatch_after(kelv::Duration delay, Runnable runnable) override;
    void spawn_realtime(std::move_only_function<void()> function) override;
    Instant now() override;

    // Wakes the main loop without work for it (a display-mode request uses this).
    void wake_main_loop() const { main_ping_.ping(); }
    std::size_t thread_count() const { return thread_count_; }

private:
    LinuxDispatcher(ChannelSender<TimerAfter> timer, std::size_t thread_count, PrioritySender<Runnable> main_queue,
                    PingSender main_ping, PrioritySender<Runnable> background)
        : timer_(std::move(timer)), thread_count_(thread_count), main_queue_(std::move(main_queue)),
          main_ping_(std::move(main_ping)), background_(std::move(background)),
          main_thread_(std::this_thread::get_id()) {}

    ChannelSender<TimerAfter> timer_;
    std::size_t thread_count_;
    PrioritySender<Runnable> main_queue_;
    PingSender main_ping_;
    PrioritySender<Runnable> background_;
    std::thread::id main_thread_;
};

// Registers the main-thread queue in the main loop. Every wake-up drains the
// queue into idle callbacks of the loop; `after_task` runs after each of them.
std::expected<RegistrationToken, std::string> register_main_thread_queue(const LoopHandle& loop,
                                                                         PriorityReceiver<Runnable> receiver,
                                                                         PingReceiver ping,
                                                                         std::function<void()> after_task);

} // namespace kelv::linux_platform
