// An unbounded many-sender, one-receiver queue between the service thread
// and the threads around it: sends never block, the receiver can wait until
// a deadline or drain without waiting. The queue counts its senders so that
// the receiver learns when nobody can send any more.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vorna::content {

template <typename T>
class ChannelQueue {
public:
    bool push(T value) {
        {
            std::lock_guard lock(mutex_);
            if (!receiver_alive_) return false;
            items_.push_back(std::move(value));
        }
        ready_.notify_one();
        return true;
    }

    enum class Wait { Got, TimedOut, Disconnected };

    Wait pop_until(std::chrono::steady_clock::time_point deadline, T& out) {
        std::unique_lock lock(mutex_);
        ready_.wait_until(lock, deadline, [this] { return !items_.empty() || senders_ == 0; });
        if (!items_.empty()) {
            out = std::move(items_.front());
            items_.pop_front();
            return Wait::Got;
        }
        return senders_ == 0 ? Wait::Disconnected : Wait::TimedOut;
    }

    std::optional<T> try_pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

    void add_sender() {
        std::lock_guard lock(mutex_);
        ++senders_;
    }
    void drop_sender() {
        {
            std::lock_guard lock(mutex_);
            --senders_;
        }
        ready_.notify_all();
    }
    // What is still queued goes with the receiver.
    void drop_receiver() {
        std::deque<T> gone;
        std::lock_guard lock(mutex_);
        receiver_alive_ = false;
        gone.swap(items_);
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    std::size_t senders_ = 0;
    bool receiver_alive_ = true;
};

template <typename T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<ChannelQueue<T>> queue) : queue_(std::move(queue)) {
        if (queue_) queue_->add_sender();
    }
    Sender(const Sender& other) : Sender(other.queue_) {}
    Sender(Sender&& other) noexcept : queue_(std::move(other.queue_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(queue_, other.queue_);
        return *this;
    }
    ~Sender() {
        if (queue_) queue_->drop_sender();
    }

    // False when the receiver is gone; the value is dropped then.
    bool send(T value) const { return queue_ && queue_->push(std::move(value)); }

private:
    std::shared_ptr<ChannelQueue<T>> queue_;
};

template <typename T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<ChannelQueue<T>> queue) : queue_(std::move(queue)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        reset();
        queue_ = std::move(other.queue_);
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { reset(); }

    using Wait = typename ChannelQueue<T>::Wait;
    Wait recv_until(std::chrono::steady_clock::time_point deadline, T& out) {
        return queue_->pop_until(deadline, out);
    }
    std::optional<T> try_recv() { return queue_->try_pop(); }
    std::vector<T> drain() {
        std::vector<T> out;
        while (auto value = try_recv()) out.push_back(std::move(*value));
        return out;
    }

private:
    void reset() {
        if (queue_) queue_->drop_receiver();
        queue_.reset();
    }
    std::shared_ptr<ChannelQueue<T>> queue_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto queue = std::make_shared<ChannelQueue<T>>();
    return {Sender<T>(queue), Receiver<T>(queue)};
}

} // namespace vorna::content
