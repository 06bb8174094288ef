#include "linux/dispatcher/dispatcher.h"

#include "base/thread_name.h"

#include "kelv/executor/thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <limits>
#include <string>
#include <system_error>

#include "linux/log/log.h"

namespace kelv::linux_platform {
namespace {

// Starts a detached thread; a thread that cannot be started leaves the
// platform unusable.
template <class Body>
void start_detached(Body body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& error) {
        stop_program(std::string("failed to start a platform thread: ") + error.what());
    }
}

void run_worker(std::size_t index, PriorityReceiver<Runnable> receiver) {
    vorna::base::set_thread_name("Worker-" + std::to_string(index));
    while (auto runnable = receiver.receive()) {
        runnable->run();
    }
}

void on_timer_after(const LoopHandle& loop, const LoopSignal& signal, TimerAfter* event) {
    if (event == nullptr) {
        signal.stop();
        return;
    }
    auto deadline = deadline_after(std::chrono::steady_clock::now(), event->seconds, event->nanoseconds);
    auto inserted = loop.insert_timer(deadline, [runnable = std::move(event->runnable)](Instant) mutable {
        auto task = std::move(runnable);
        task.run();
        return TimeoutAction::drop();
    });
    if (!inserted) {
        log(LogLevel::error, dispatcher_log_target, "Failed to start timer");
        signal.stop();
    }
}

void run_timer_thread(ChannelReceiver<TimerAfter> receiver) {
    vorna::base::set_thread_name("Timer");
    auto loop = EventLoop::create();
    if (!loop) {
        log(LogLevel::error, dispatcher_log_target, "Failed to initialize timer loop!");
        return;
    }
    auto handle = (*loop)->handle();
    auto signal = (*loop)->signal();
    auto registered = insert_channel(handle, std::move(receiver), [handle, signal](TimerAfter* event) {
        on_timer_after(handle, signal, event);
    });
    if (!registered) {
        log(LogLevel::error, dispatcher_log_target, "Failed to start timer thread");
        return;
    }
    if (auto result = (*loop)->run(); !result) {
        log(LogLevel::error, dispatcher_log_target, result.error());
    }
    // Pending timers go with the loop, their runnables unrun.
}

} // namespace

std::optional<Instant> deadline_after(Instant now, std::uint64_t seconds, std::uint32_t nanoseconds) {
    using Rep = Instant::duration::rep;
    constexpr auto max = std::numeric_limits<Rep>::max();
    const Rep now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    constexpr std::uint64_t per_second = 1'000'000'000;
    if (now_ns < 0 || seconds > (std::numeric_limits<std::uint64_t>::max() - nanoseconds) / per_second) {
        return std::nullopt;
    }
    const std::uint64_t delay = seconds * per_second + nanoseconds;
    if (delay > static_cast<std::uint64_t>(max - now_ns)) {
        return std::nullopt;
    }
    return now + std::chrono::nanoseconds(static_cast<Rep>(delay));
}

std::size_t worker_count(std::optional<std::size_t> available_processors) {
    return std::max<std::size_t>(2, available_processors.value_or(2));
}

std::expected<MainThreadQueue, std::string> make_main_thread_queue() {
    auto ping = make_ping();
    if (!ping) {
        return std::unexpected(ping.error());
    }
    auto [sender, receiver] = make_priority_queue<Runnable>();
    return MainThreadQueue{std::move(sender), std::move(receiver), std::move(ping->first), std::move(ping->second)};
}

std::shared_ptr<LinuxDispatcher> LinuxDispatcher::create(PrioritySender<Runnable> main_queue, PingSender main_ping) {
    auto [background, background_receiver] = make_priority_queue<Runnable>();

    std::optional<std::size_t> processors;
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        processors = static_cast<std::size_t>(CPU_COUNT(&set));
    }
    const auto workers = worker_count(processors);
    for (std::size_t index = 0; index < workers; ++index) {
        start_detached([index, receiver = background_receiver] { run_worker(index, receiver); });
    }

    auto timer = make_channel<TimerAfter>();
    if (!timer) {
        stop_program("failed to start the timer thread: " + timer.error());
    }
    start_detached([receiver = std::make_shared<ChannelReceiver<TimerAfter>>(std::move(timer->second))]() mutable {
        run_timer_thread(std::move(*receiver));
    });

    // The construction's own receiving handle goes here, leaving the workers
    // as the only receivers of the background queue.
    return std::shared_ptr<LinuxDispatcher>(new LinuxDispatcher(std::move(timer->first), workers + 1,
                                                                std::move(main_queue), std::move(main_ping),
                                                                std::move(background)));
}

LinuxDispatcher::~LinuxDispatcher() { main_ping_.ping(); }

bool LinuxDispatcher::is_main_thread() { return std::this_thread::get_id() == main_thread_; }

void LinuxDispatcher::dispatch(Runnable runnable, Priority priority) {
    if (auto refused = background_.send(std::move(runnable), priority); !refused) {
        stop_program("blocking sender returned without value");
    }
}

std::optional<Runnable> LinuxDispatcher::dispatch_on_main_thread(Runnable runnable, Priority priority) {
    if (auto refused = main_queue_.send(std::move(runnable), priority); !refused) {
        return std::move(refused.error());
    }
    main_ping_.ping();
    return std::nullopt;
}

std::optional<Runnable> LinuxDispatcher::dispatch_on_main_thread_low(Runnable runnable) {
    return dispatch_on_main_thread(std::move(runnable), Priority::low);
}

void LinuxDispatcher::dispatch_after(kelv::Duration delay, Runnable runnable) {
    const auto count = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count());
    // A refused message means the timer thread is gone; the runnable is dropped.
    [[maybe_unused]] auto sent = timer_.send(TimerAfter{static_cast<std::uint64_t>(count / 1'000'000'000),
                                                        static_cast<std::uint32_t>(count % 1'000'000'000),
                                                        std::move(runnable)});
}

void LinuxDispatcher::spawn_realtime(std::move_only_function<void()> function) {
    auto shared = std::make_shared<std::move_only_function<void()>>(std::move(function));
    start_detached([shared] {
        sched_param parameters{};
        parameters.sched_priority = 65;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) != 0) {
            log(LogLevel::warn, dispatcher_log_target, "failed to set realtime thread priority");
        }
        (*shared)();
    });
}

Instant LinuxDispatcher::now() { return std::chrono::steady_clock::now(); }

std::expected<RegistrationToken, std::string> register_main_thread_queue(const LoopHandle& loop,
                                                                         PriorityReceiver<Runnable> receiver,
                                                                         PingReceiver ping,
                                                                         std::function<void()> after_task) {
    PingReceiver self = ping;
    return loop.insert_ping(
        std::move(ping),
        [loop, receiver = std::move(receiver), self = std::move(self), after_task = std::move(after_task)](
            std::uint64_t counter) -> std::expected<PostAction, std::string> {
            if (!PingReceiver::holds_ping(counter)) {
                self.ping_self();
                return PostAction::keep;
            }
            std::size_t taken = 0;
            for (;;) {
                auto item = receiver.try_receive();
                if (std::holds_alternative<QueueEmpty>(item)) {
                    break;
                }
                if (std::holds_alternative<QueueClosed>(item)) {
                    return PostAction::remove;
                }
                ++taken;
                loop.insert_idle([runnable = std::move(std::get<Runnable>(item)), after_task]() mutable {
                    auto task = std::move(runnable);
                    task.run();
                    if (after_task) {
                        after_task();
                    }
                });
            }
            if (taken > 0) {
                // Come back at once: more work may have arrived while these run.
                self.ping_self();
                return PostAction::keep;
            }
            return PingReceiver::senders_closed(counter) ? PostAction::remove : PostAction::keep;
        });
}

} // namespace kelv::linux_platform
