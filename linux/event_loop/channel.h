// A channel from any thread into an event loop: a locked queue plus a ping
// that wakes the loop. The receiving source hands every queued message to its
// callback and, once every sender is gone and the queue is drained, reports
// "closed" once and removes itself.
#pragma once

#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "linux/event_loop/event_loop.h"
#include "linux/event_loop/ping.h"

namespace kelv::linux_platform {

template <class T>
class ChannelSender;
template <class T>
class ChannelReceiver;
template <class T>
std::expected<std::pair<ChannelSender<T>, ChannelReceiver<T>>, std::string> make_channel();

template <class T>
struct ChannelQueue {
    std::mutex mutex;
    std::deque<T> items;
    bool receiver_alive = true;
};

template <class T>
class ChannelSender {
public:
    // Gives the message back when the receiving side is gone.
    std::expected<void, T> send(T message) const {
        {
            std::lock_guard lock(queue_->mutex);
            if (!queue_->receiver_alive) {
                return std::unexpected(std::move(message));
            }
            queue_->items.push_back(std::move(message));
        }
        ping_.ping();
        return {};
    }

private:
    ChannelSender(std::shared_ptr<ChannelQueue<T>> queue, PingSender ping)
        : queue_(std::move(queue)), ping_(std::move(ping)) {}
    std::shared_ptr<ChannelQueue<T>> queue_;
    PingSender ping_;
    template <class U>
    friend std::expected<std::pair<ChannelSender<U>, ChannelReceiver<U>>, std::string> make_channel();
};

template <class T>
class ChannelReceiver {
public:
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&&) noexcept = default;
    ~ChannelReceiver() {
        if (queue_) {
            std::lock_guard lock(queue_->mutex);
            queue_->receiver_alive = false;
            queue_->items.clear();
        }
    }

    // Takes one queued message without waiting.
    std::optional<T> try_receive() const {
        std::lock_guard lock(queue_->mutex);
        if (queue_->items.empty()) {
            return std::nullopt;
        }
        T item = std::move(queue_->items.front());
        queue_->items.pop_front();
        return item;
    }

    const PingReceiver& ping() const { return ping_; }

private:
    ChannelReceiver(std::shared_ptr<ChannelQueue<T>> queue, PingReceiver ping)
        : queue_(std::move(queue)), ping_(std::move(ping)) {}
    std::shared_ptr<ChannelQueue<T>> queue_;
    PingReceiver ping_;
    template <class U>
    friend std::expected<std::pair<ChannelSender<U>, ChannelReceiver<U>>, std::string> make_channel();
};

template <class T>
std::expected<std::pair<ChannelSender<T>, ChannelReceiver<T>>, std::string> make_channel() {
    auto ping = make_ping();
    if (!ping) {
        return std::unexpected(ping.error());
    }
    auto queue = std::make_shared<ChannelQueue<T>>();
    return std::pair{ChannelSender<T>(queue, std::move(ping->first)),
                     ChannelReceiver<T>(queue, std::move(ping->second))};
}

// Registers the receiving end in a loop. The callback sees every message in
// order (a pointer it may move from), then a single null when every sender is gone.
template <class T, class Callback>
std::expected<RegistrationToken, std::string> insert_channel(const LoopHandle& loop, ChannelReceiver<T> receiver,
                                                             Callback callback) {
    auto shared = std::make_shared<ChannelReceiver<T>>(std::move(receiver));
    PingReceiver ping = shared->ping();
    return loop.insert_ping(
        std::move(ping),
        [shared, callback = std::move(callback)](std::uint64_t counter) mutable
        -> std::expected<PostAction, std::string> {
            while (auto message = shared->try_receive()) {
                callback(&*message);
            }
            if (PingReceiver::senders_closed(counter)) {
                callback(static_cast<T*>(nullptr));
                return PostAction::remove;
            }
            return PostAction::keep;
        });
}

} // namespace kelv::linux_platform
