// The readiness loop that the main thread and the timer thread turn: file
// descriptor sources, timers, pings and channels (both built on descriptor
// sources), idle callbacks that run after the ready events of a pass, and a
// stop signal read between passes. Single-threaded: only pings and channel
// senders cross threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "linux/event_loop/ping.h"

namespace kelv::linux_platform {

using Instant = std::chrono::steady_clock::time_point;

// What a source asks of the loop after its callback ran.
enum class PostAction { keep, remove };

// What a timer asks after it fired: fire again at `next`, or go away.
struct TimeoutAction {
    std::optional<Instant> next;
    static TimeoutAction drop() { return {}; }
    static TimeoutAction to_instant(Instant at) { return {at}; }
};

struct RegistrationToken {
    std::uint64_t id = 0;
    friend bool operator==(RegistrationToken, RegistrationToken) = default;
};

using FdCallback = std::move_only_function<std::expected<PostAction, std::string>(std::uint32_t readiness)>;
using TimerCallback = std::move_only_function<TimeoutAction(Instant deadline)>;
using IdleCallback = std::move_only_function<void()>;

// A shared stop flag; the loop's owner reads it between passes.
class LoopSignal {
public:
    LoopSignal() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void stop() const { flag_->store(true); }
    void clear() const { flag_->store(false); }
    bool is_stopped() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

struct LoopState;

// Registers and removes sources. Holds the loop weakly: after the loop is
// dropped every insert fails and removals do nothing.
class LoopHandle {
public:
    LoopHandle() = default;

    // The descriptor stays the caller's; it must outlive the registration.
    std::expected<RegistrationToken, std::string> insert_fd(int fd, std::uint32_t events, FdCallback callback) const;
    // A timer with no deadline is registered but never fires.
    std::expected<RegistrationToken, std::string> insert_timer(std::optional<Instant> deadline,
                                                               TimerCallback callback) const;
    // The source is woken whenever a sender pings; the callback gets the counter read.
    std::expected<RegistrationToken, std::string>
    insert_ping(PingReceiver receiver,
                std::move_only_function<std::expected<PostAction, std::string>(std::uint64_t counter)> callback) const;
    // Runs once after the ready events of the current (or next) pass.
    void insert_idle(IdleCallback callback) const;
    void remove(RegistrationToken token) const;
    bool contains(RegistrationToken token) const;
    // The deadline a timer source waits for; none when it has none or is gone.
    std::optional<Instant> timer_deadline(RegistrationToken token) const;

private:
    explicit LoopHandle(std::weak_ptr<LoopState> state) : state_(std::move(state)) {}
    std::weak_ptr<LoopState> state_;
    friend class EventLoop;
};

class EventLoop {
public:
    static std::expected<std::unique_ptr<EventLoop>, std::string> create();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    LoopHandle handle() const;
    LoopSignal signal() const { return signal_; }

    // One pass: waits (up to `timeout`, forever when none) for a source to be
    // ready, hands every ready event to its source, then runs the idle
    // callbacks scheduled so far. A callback's error ends the pass and is returned.
    std::expected<void, std::string> dispatch(std::optional<std::chrono::milliseconds> timeout);

    // Passes until the stop signal is set (clearing it first) or a pass fails.
    std::expected<void, std::string> run();

    std::size_t source_count() const;

private:
    explicit EventLoop(std::shared_ptr<LoopState> state) : state_(std::move(state)) {}
    std::shared_ptr<LoopState> state_;
    LoopSignal signal_;
};

} // namespace kelv::linux_platform
