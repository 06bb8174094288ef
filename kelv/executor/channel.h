#pragma once
// Channels between threads and tasks: one-shot (one value, or Cancelled when the sender is
// dropped unsent), unbounded (many values, many senders, one receiver) and latest (only the
// newest value is kept: progress of a long job). Receivers are awaited from coroutine tasks;
// try_recv polls from anywhere.

#include <atomic>
#include <coroutine>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "kelv/executor/task.h"

namespace kelv {

namespace detail {

template <class T>
struct OneshotState {
    std::mutex mutex;
    std::optional<T> value;
    bool sender_gone = false;
    bool receiver_gone = false;
    std::move_only_function<void()> waiter;

    void wake(std::unique_lock<std::mutex>& lock) {
        auto w = std::move(waiter);
        lock.unlock();
        if (w) w();
    }
};

}  // namespace detail

template <class T>
class OneshotSender {
public:
    explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> s) : state_(std::move(s)) {}
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&& o) noexcept {
        if (this != &o) {
            close();
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~OneshotSender() { close(); }

    // Answers false (the value is dropped) when the receiver is gone.
    bool send(T value) {
        if (!state_) return false;
        std::unique_lock lock(state_->mutex);
        bool ok = !state_->receiver_gone;
        if (ok) state_->value.emplace(std::move(value));
        state_->sender_gone = true;
        state_->wake(lock);
        state_.reset();
        return ok;
    }
    bool is_canceled() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->receiver_gone;
    }

private:
    void close() {
        if (!state_) return;
        std::unique_lock lock(state_->mutex);
        state_->sender_gone = true;
        state_->wake(lock);
        state_.reset();
    }
    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class [[nodiscard]] OneshotReceiver {
public:
    explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> s) : state_(std::move(s)) {}
    OneshotReceiver(OneshotReceiver&&) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;
    ~OneshotReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->waiter = nullptr;
    }

    // None while nothing has arrived yet; Cancelled when the sender went away without a value.
    std::optional<std::expected<T, Cancelled>> try_recv() {
        std::lock_guard lock(state_->mutex);
        if (state_->value) {
            auto v = std::move(*state_->value);
            state_->value.reset();
            return std::expected<T, Cancelled>(std::move(v));
        }
        if (state_->sender_gone) return std::expected<T, Cancelled>(std::unexpected(Cancelled{}));
        return std::nullopt;
    }

    struct Awaiter {
        OneshotReceiver& receiver;
        bool await_ready() {
            auto& s = *receiver.state_;
            std::lock_guard lock(s.mutex);
            return s.value || s.sender_gone;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            auto resume = detail::make_resumer(h);
            auto& s = *receiver.state_;
            std::lock_guard lock(s.mutex);
            if (s.value || s.sender_gone) return false;
            s.waiter = std::move(resume);
            return true;
        }
        std::expected<T, Cancelled> await_resume() { return *receiver.try_recv(); }
    };
    Awaiter operator co_await() & { return Awaiter{*this}; }

private:
    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto s = std::make_shared<detail::OneshotState<T>>();
    return {OneshotSender<T>(s), OneshotReceiver<T>(s)};
}

namespace detail {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    size_t senders = 0;
    bool receiver_gone = false;
    std::move_only_function<void()> waiter;
};

// The sending side of channels with many senders: counts the live senders, so that the
// last one to go wakes the receiver to see the end.
template <class State>
class CountedSender {
public:
    explicit CountedSender(std::shared_ptr<State> s) : state_(std::move(s)) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    CountedSender(const CountedSender& o) : CountedSender(o.state_) {}
    CountedSender(CountedSender&& o) noexcept : state_(std::move(o.state_)) {}
    CountedSender& operator=(CountedSender o) noexcept {
        std::swap(state_, o.state_);
        return *this;
    }
    ~CountedSender() {
        if (!state_) return;
        std::move_only_function<void()> w;
        {
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) w = std::move(state_->waiter);
        }
        if (w) w();
    }

protected:
    // Stores a value through `put` and wakes the receiver; false (nothing stored) when it is gone.
    template <class Put>
    bool deliver(Put&& put) const {
        std::move_only_function<void()> w;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_gone) return false;
            put(*state_);
            w = std::move(state_->waiter);
        }
        if (w) w();
        return true;
    }
    std::shared_ptr<State> state_;
};

}  // namespace detail

template <class T>
class UnboundedSender : public detail::CountedSender<detail::ChannelState<T>> {
public:
    using detail::CountedSender<detail::ChannelState<T>>::CountedSender;

    // Answers false (the value is dropped) when the receiver is gone.
    bool send(T value) const {
        return this->deliver([&](detail::ChannelState<T>& s) { s.queue.push_back(std::move(value)); });
    }
    bool is_closed() const {
        std::lock_guard lock(this->state_->mutex);
        return this->state_->receiver_gone;
    }
};

template <class T>
class UnboundedReceiver {
public:
    explicit UnboundedReceiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
    UnboundedReceiver(UnboundedReceiver&&) noexcept = default;
    UnboundedReceiver& operator=(UnboundedReceiver&&) noexcept = default;
    ~UnboundedReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->waiter = nullptr;
        state_->queue.clear();
    }

    std::optional<T> try_recv() {
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) return std::nullopt;
        T v = std::move(state_->queue.front());
        state_->queue.pop_front();
        return v;
    }
    bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->queue.empty() && state_->senders == 0;
    }

    // co_await rx.recv(): the next value, or none once every sender is gone and the queue is empty.
    struct RecvAwaiter {
        detail::ChannelState<T>& s;
        bool await_ready() {
            std::lock_guard lock(s.mutex);
            return !s.queue.empty() || s.senders == 0;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            auto resume = detail::make_resumer(h);
            std::lock_guard lock(s.mutex);
            if (!s.queue.empty() || s.senders == 0) return false;
            s.waiter = std::move(resume);
            return true;
        }
        std::optional<T> await_resume() {
            std::lock_guard lock(s.mutex);
            if (s.queue.empty()) return std::nullopt;
            T v = std::move(s.queue.front());
            s.queue.pop_front();
            return v;
        }
    };
    RecvAwaiter recv() { return RecvAwaiter{*state_}; }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<UnboundedSender<T>, UnboundedReceiver<T>> unbounded() {
    auto s = std::make_shared<detail::ChannelState<T>>();
    return {UnboundedSender<T>(s), UnboundedReceiver<T>(s)};
}

// --- latest value ----------------------------------------------------------------------
// A sender overwrites, the receiver takes the newest value it has not seen yet. A job that
// reports progress a million times costs the main thread one wake-up per turn it gets, and
// the screen never shows a value older than one already shown. Typical use, with the job's
// result awaited together with its progress:
//   auto [progress, seen] = kelv::latest<size_t>();
//   auto job = app.background().spawn([progress](std::stop_token stop) { ... progress.send(n); ... });
//   while (auto n = co_await seen.next_until(job)) show(*n);
//   auto result = co_await job;

namespace detail {

template <class T>
struct LatestState {
    std::mutex mutex;
    std::optional<T> unseen;
    size_t senders = 0;
    bool receiver_gone = false;
    std::move_only_function<void()> waiter;
};

// Resumes a coroutine that waits on two sources at once, for whichever comes first.
class ResumeOnce {
public:
    explicit ResumeOnce(std::move_only_function<void()> resume) : resume_(std::move(resume)) {}
    void fire() {
        if (!fired_.exchange(true)) resume_();
    }
    // Marks it fired without resuming, for a coroutine that goes on without suspending.
    // Answers false when a resume was already sent: then it must suspend and wait for it.
    bool disarm() { return !fired_.exchange(true); }

private:
    std::atomic<bool> fired_{false};
    std::move_only_function<void()> resume_;
};

}  // namespace detail

template <class T>
class LatestSender : public detail::CountedSender<detail::LatestState<T>> {
public:
    using detail::CountedSender<detail::LatestState<T>>::CountedSender;

    // Replaces any value the receiver has not taken yet. Answers false when the receiver is gone.
    bool send(T value) const {
        return this->deliver([&](detail::LatestState<T>& s) { s.unseen = std::move(value); });
    }
};

template <class T>
class LatestReceiver {
public:
    explicit LatestReceiver(std::shared_ptr<detail::LatestState<T>> s) : state_(std::move(s)) {}
    LatestReceiver(LatestReceiver&&) noexcept = default;
    LatestReceiver& operator=(LatestReceiver&&) noexcept = default;
    ~LatestReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->waiter = nullptr;
        state_->unseen.reset();
    }

    // The newest value not taken yet, if any.
    std::optional<T> try_recv() {
        std::lock_guard lock(state_->mutex);
        return take(*state_);
    }

    // co_await seen.changed(): the newest value once there is one not taken yet; none once
    // every sender is gone and nothing is left.
    struct ChangedAwaiter {
        detail::LatestState<T>& s;
        bool await_ready() {
            std::lock_guard lock(s.mutex);
            return s.unseen || s.senders == 0;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            auto resume = detail::make_resumer(h);
            std::lock_guard lock(s.mutex);
            if (s.unseen || s.senders == 0) return false;
            s.waiter = std::move(resume);
            return true;
        }
        std::optional<T> await_resume() {
            std::lock_guard lock(s.mutex);
            return take(s);
        }
    };
    ChangedAwaiter changed() { return ChangedAwaiter{*state_}; }

    // co_await seen.next_until(job): the newest value while `job` runs; none once `job` has
    // finished, so a loop over it ends when the result is there to await. Senders that are
    // gone early (the job keeps computing after its last report) just leave the wait to `job`.
    template <class R>
    struct UntilAwaiter {
        detail::LatestState<T>& s;
        Task<R>& job;
        bool await_ready() {
            if (job.is_ready()) return true;
            std::lock_guard lock(s.mutex);
            return s.unseen.has_value();
        }
        bool await_suspend(std::coroutine_handle<> h) {
            auto& state = *job.state();
            if (state.frame && !state.scheduler) detail::start_root(job.state(), detail::current_context().scheduler);
            auto once = std::make_shared<detail::ResumeOnce>(detail::make_resumer(h));
            {
                std::lock_guard lock(s.mutex);
                if (s.unseen) return false;
                s.waiter = [once] { once->fire(); };
            }
            // A job that is already done means carrying on now, unless a send got in first.
            if (!state.set_waiter([once] { once->fire(); })) return !once->disarm();
            return true;
        }
        std::optional<T> await_resume() {
            if (job.is_ready()) return std::nullopt;
            std::lock_guard lock(s.mutex);
            return take(s);
        }
    };
    template <class R>
    UntilAwaiter<R> next_until(Task<R>& job) {
        return UntilAwaiter<R>{*state_, job};
    }

private:
    static std::optional<T> take(detail::LatestState<T>& s) {
        std::optional<T> v = std::move(s.unseen);
        s.unseen.reset();
        return v;
    }
    std::shared_ptr<detail::LatestState<T>> state_;
};

template <class T>
std::pair<LatestSender<T>, LatestReceiver<T>> latest() {
    auto s = std::make_shared<detail::LatestState<T>>();
    return {LatestSender<T>(s), LatestReceiver<T>(s)};
}

}  // namespace kelv
