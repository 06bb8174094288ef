#include "linux/event_loop/event_loop.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <unordered_map>
#include <utility>

#include "base/unique_fd.h"

namespace kelv::linux_platform {

struct Source {
    int fd = -1;
    vorna::base::UniqueFd timer_fd; // set for timers only
    FdCallback on_ready;
    TimerCallback on_timer;
    std::optional<Instant> deadline;
};

struct LoopState {
    vorna::base::UniqueFd epoll;
    std::unordered_map<std::uint64_t, std::shared_ptr<Source>> sources;
    std::deque<IdleCallback> idles;
    std::uint64_t next_id = 1;

    std::expected<RegistrationToken, std::string> add(std::shared_ptr<Source> source, std::uint32_t events) {
        const auto id = next_id++;
        epoll_event event{};
        event.events = events;
        event.data.u64 = id;
        if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, source->fd, &event) != 0) {
            return std::unexpected(errno_text(errno));
        }
        sources.emplace(id, std::move(source));
        return RegistrationToken{id};
    }

    void remove(std::uint64_t id) {
        auto found = sources.find(id);
        if (found == sources.end()) {
            return;
        }
        ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, found->second->fd, nullptr);
        auto source = std::move(found->second);
        sources.erase(found);
        // `source` dies here, after the map no longer names it, so a destructor
        // that reaches back into the loop sees a consistent state.
    }
};

namespace {

timespec to_timespec(Instant at) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    if (ns <= 0) {
        ns = 1; // zero would disarm the timer; the past fires at once
    }
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

std::expected<void, std::string> arm(const Source& source) {
    itimerspec spec{};
    if (source.deadline) {
        spec.it_value = to_timespec(*source.deadline);
    }
    if (::timerfd_settime(source.timer_fd.get(), TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
        return std::unexpected(errno_text(errno));
    }
    return {};
}

} // namespace

std::expected<RegistrationToken, std::string> LoopHandle::insert_fd(int fd, std::uint32_t events,
                                                                    FdCallback callback) const {
    auto state = state_.lock();
    if (!state) {
        return std::unexpected(std::string("the event loop is gone"));
    }
    auto source = std::make_shared<Source>();
    source->fd = fd;
    source->on_ready = std::move(callback);
    return state->add(std::move(source), events);
}

std::expected<RegistrationToken, std::string> LoopHandle::insert_timer(std::optional<Instant> deadline,
                                                                       TimerCallback callback) const {
    auto state = state_.lock();
    if (!state) {
        return std::unexpected(std::string("the event loop is gone"));
    }
    vorna::base::UniqueFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (!timer) {
        return std::unexpected(errno_text(errno));
    }
    auto source = std::make_shared<Source>();
    source->fd = timer.get();
    source->timer_fd = std::move(timer);
    source->on_timer = std::move(callback);
    source->deadline = deadline;
    if (auto armed = arm(*source); !armed) {
        return std::unexpected(armed.error());
    }
    return state->add(std::move(source), EPOLLIN);
}

std::expected<RegistrationToken, std::string> LoopHandle::insert_ping(
    PingReceiver receiver,
    std::move_only_function<std::expected<PostAction, std::string>(std::uint64_t counter)> callback) const {
    const int fd = receiver.fd();
    return insert_fd(fd, EPOLLIN,
                     [receiver = std::move(receiver), callback = std::move(callback)](
                         std::uint32_t) mutable -> std::expected<PostAction, std::string> {
                         auto counter = receiver.read();
                         if (!counter) {
                             return std::unexpected(counter.error());
                         }
                         return callback(*counter);
                     });
}

void LoopHandle::insert_idle(IdleCallback callback) const {
    if (auto state = state_.lock()) {
        state->idles.push_back(std::move(callback));
    }
}

void LoopHandle::remove(RegistrationToken token) const {
    if (auto state = state_.lock()) {
        state->remove(token.id);
    }
}

bool LoopHandle::contains(RegistrationToken token) const {
    auto state = state_.lock();
    return state && state->sources.contains(token.id);
}

std::optional<Instant> LoopHandle::timer_deadline(RegistrationToken token) const {
    auto state = state_.lock();
    if (!state) {
        return std::nullopt;
    }
    auto found = state->sources.find(token.id);
    return found == state->sources.end() ? std::nullopt : found->second->deadline;
}

std::expected<std::unique_ptr<EventLoop>, std::string> EventLoop::create() {
    vorna::base::UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    if (!epoll) {
        return std::unexpected(errno_text(errno));
    }
    auto state = std::make_shared<LoopState>();
    state->epoll = std::move(epoll);
    return std::unique_ptr<EventLoop>(new EventLoop(std::move(state)));
}

EventLoop::~EventLoop() {
    // Move everything out first: dropping a callback may run code that
    // touches the loop through a handle.
    auto sources = std::move(state_->sources);
    state_->sources.clear();
    for (auto& [id, source] : sources) {
        ::epoll_ctl(state_->epoll.get(), EPOLL_CTL_DEL, source->fd, nullptr);
    }
    sources.clear();
    auto idles = std::move(state_->idles);
    state_->idles.clear();
    idles.clear();
}

LoopHandle EventLoop::handle() const { return LoopHandle(state_); }

std::size_t EventLoop::source_count() const { return state_->sources.size(); }

std::expected<void, std::string> EventLoop::dispatch(std::optional<std::chrono::milliseconds> timeout) {
    int timeout_ms = timeout ? static_cast<int>(timeout->count()) : -1;
    if (!state_->idles.empty()) {
        timeout_ms = 0;
    }
    epoll_event events[64];
    int ready = ::epoll_wait(state_->epoll.get(), events, 64, timeout_ms);
    if (ready < 0) {
        if (errno != EINTR) {
            return std::unexpected(errno_text(errno));
        }
        ready = 0;
    }
    for (int i = 0; i < ready; ++i) {
        const auto id = events[i].data.u64;
        auto found = state_->sources.find(id);
        if (found == state_->sources.end()) {
            continue; // removed by an earlier callback of this pass
        }
        auto source = found->second;
        if (source->on_timer) {
            std::uint64_t expirations = 0;
            [[maybe_unused]] auto drained = ::read(source->timer_fd.get(), &expirations, sizeof expirations);
            const auto deadline = source->deadline;
            if (!deadline || std::chrono::steady_clock::now() < *deadline) {
                continue; // re-armed meanwhile, or spurious
            }
            auto action = source->on_timer(*deadline);
            if (!state_->sources.contains(id)) {
                continue;
            }
            if (!action.next) {
                state_->remove(id);
                continue;
            }
            source->deadline = action.next;
            if (auto armed = arm(*source); !armed) {
                state_->remove(id);
                return std::unexpected(armed.error());
            }
            continue;
        }
        auto result = source->on_ready(events[i].events);
        if (!result) {
            return std::unexpected(result.error());
        }
        if (*result == PostAction::remove) {
            state_->remove(id);
        }
    }
    // Only the callbacks scheduled so far; those they schedule wait for the next pass.
    auto count = state_->idles.size();
    while (count-- > 0 && !state_->idles.empty()) {
        auto idle = std::move(state_->idles.front());
        state_->idles.pop_front();
        idle();
    }
    return {};
}

std::expected<void, std::string> EventLoop::run() {
    signal_.clear();
    for (;;) {
        if (auto result = dispatch(std::nullopt); !result) {
            return result;
        }
        if (signal_.is_stopped()) {
            return {};
        }
    }
}

} // namespace kelv::linux_platform
