// A multi-producer, multi-consumer queue with three FIFO levels. A receiver
// takes from a non-empty level picked at random with weights 60, 30 and 10
// (high, medium, low), so low-priority work is delayed but never starved.
// The queue is "closed" for a receiver once it is empty and every sender is gone;
// a send is refused (and the item handed back) once every receiver is gone.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <variant>

#include "kelv/platform/dispatcher.h"

namespace kelv::linux_platform {

using kelv::Priority;


namespace priority_queue_detail {

template <class T>
struct State {
    std::mutex mutex;
    std::condition_variable available;
    std::array<std::deque<T>, 3> levels;
    std::size_t senders = 0;
    std::size_t receivers = 0;

    bool empty() const { return levels[0].empty() && levels[1].empty() && levels[2].empty(); }

    // Caller holds the lock and the queue is not empty.
    T take() {
        static constexpr std::array<unsigned, 3> weights{60, 30, 10};
        unsigned total = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            total += levels[i].empty() ? 0 : weights[i];
        }
        thread_local std::minstd_rand random{std::random_device{}()};
        unsigned pick = std::uniform_int_distribution<unsigned>(0, total - 1)(random);
        for (std::size_t i = 0; i < 3; ++i) {
            if (levels[i].empty()) {
                continue;
            }
            if (pick < weights[i]) {
                T item = std::move(levels[i].front());
                levels[i].pop_front();
                return item;
            }
            pick -= weights[i];
        }
        __builtin_unreachable();
    }
};

inline std::size_t level_of(Priority priority) {
    // Real-time work never comes through a queue; should it, it goes first.
    return priority == Priority::realtime ? 0 : static_cast<std::size_t>(priority) - 1;
}

} // namespace priority_queue_detail

template <class T>
class PrioritySender {
public:
    explicit PrioritySender(std::shared_ptr<priority_queue_detail::State<T>> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    PrioritySender(const PrioritySender& other) : PrioritySender(other.state_) {}
    PrioritySender(PrioritySender&& other) noexcept = default;
    PrioritySender& operator=(PrioritySender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~PrioritySender() {
        if (!state_) {
            return;
        }
        std::lock_guard lock(state_->mutex);
        if (--state_->senders == 0) {
            state_->available.notify_all();
        }
    }

    std::expected<void, T> send(T item, Priority priority) const {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->receivers == 0) {
                return std::unexpected(std::move(item));
            }
            state_->levels[priority_queue_detail::level_of(priority)].push_back(std::move(item));
        }
        state_->available.notify_one();
        return {};
    }

private:
    std::shared_ptr<priority_queue_detail::State<T>> state_;
};

struct QueueEmpty {};
struct QueueClosed {};

template <class T>
class PriorityReceiver {
public:
    explicit PriorityReceiver(std::shared_ptr<priority_queue_detail::State<T>> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->receivers;
    }
    PriorityReceiver(const PriorityReceiver& other) : PriorityReceiver(other.state_) {}
    PriorityReceiver(PriorityReceiver&& other) noexcept = default;
    PriorityReceiver& operator=(PriorityReceiver other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~PriorityReceiver() {
        if (!state_) {
            return;
        }
        std::unique_lock lock(state_->mutex);
        if (--state_->receivers == 0) {
            // Nobody will run what is left; drop it outside the lock.
            auto levels = std::move(state_->levels);
            state_->levels = {};
            lock.unlock();
        }
    }

    std::variant<T, QueueEmpty, QueueClosed> try_receive() const {
        std::lock_guard lock(state_->mutex);
        if (!state_->empty()) {
            return state_->take();
        }
        if (state_->senders == 0) {
            return QueueClosed{};
        }
        return QueueEmpty{};
    }

    // Waits while the queue is empty and still has a sender; none once closed.
    std::optional<T> receive() const {
        std::unique_lock lock(state_->mutex);
        state_->available.wait(lock, [&] { return !state_->empty() || state_->senders == 0; });
        if (state_->empty()) {
            return std::nullopt;
        }
        return state_->take();
    }

private:
    std::shared_ptr<priority_queue_detail::State<T>> state_;
};

template <class T>
std::pair<PrioritySender<T>, PriorityReceiver<T>> make_priority_queue() {
    auto state = std::make_shared<priority_queue_detail::State<T>>();
    return {PrioritySender<T>(state), PriorityReceiver<T>(state)};
}

} // namespace kelv::linux_platform
