#pragma once
// Channels between threads and tasks: one-shot (one value, or Cancelled when the sender is
// dropped unsent) and unbounded (many values, many senders, one receiver). Receivers are
// awaited from coroutine tasks; try_recv polls from anywhere.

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
class OneshotReceiver {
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

}  // namespace detail

template <class T>
class UnboundedSender {
public:
    explicit UnboundedSender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    UnboundedSender(const UnboundedSender& o) : UnboundedSender(o.state_) {}
    UnboundedSender(UnboundedSender&& o) noexcept : state_(std::move(o.state_)) {}
    UnboundedSender& operator=(UnboundedSender o) noexcept {
        std::swap(state_, o.state_);
        return *this;
    }
    ~UnboundedSender() {
        if (!state_) return;
        std::move_only_function<void()> w;
        {
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) w = std::move(state_->waiter);
        }
        if (w) w();
    }

    // Answers false (the value is dropped) when the receiver is gone.
    bool send(T value) const {
        std::move_only_function<void()> w;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_gone) return false;
            state_->queue.push_back(std::move(value));
            w = std::move(state_->waiter);
        }
        if (w) w();
        return true;
    }
    bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->receiver_gone;
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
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

}  // namespace kelv
