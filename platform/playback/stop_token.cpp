#include "platform/playback/stop_token.h"

#include <utility>

namespace vorna::platform {

namespace {

using namespace std::chrono_literals;

constexpr auto give_up_check = 20ms;

} // namespace

StopToken::Ptr StopToken::new_linked(Ptr previous) {
    auto token = std::make_shared<StopToken>();
    token->previous_ = std::move(previous);
    return token;
}

void StopToken::cancel(const Ptr& token, bool force) {
    std::lock_guard lock(token->mutex_);
    if (token->cancelled_ || (!force && token->started_)) return;
    token->cancelled_ = true;
    Ptr previous = std::exchange(token->previous_, nullptr);
    // Locks are only ever taken from newer tokens to older ones, so walking
    // the older chain under this token's lock cannot deadlock. A finished
    // chain is let go, so its tokens can be freed.
    if (previous && !predecessors_finished(previous)) token->pending_ = std::move(previous);
    token->wake_.notify_all();
}

bool StopToken::begin(const Ptr& token) {
    std::lock_guard lock(token->mutex_);
    if (token->cancelled_) return false;
    token->started_ = true;
    return true;
}

bool StopToken::predecessors_finished(const Ptr& first) {
    Ptr at = first;
    while (true) {
        std::lock_guard lock(at->mutex_);
        if (!at->cancelled_) return false;
        if (!at->pending_) return true;
        Ptr next = at->pending_;
        at = std::move(next);
    }
}

bool StopToken::wait_previous(const Ptr& token, std::chrono::steady_clock::time_point deadline,
                              const std::atomic<bool>& give_up) {
    Ptr at;
    {
        std::lock_guard lock(token->mutex_);
        at = token->previous_;
    }
    while (at) {
        std::unique_lock lock(at->mutex_);
        while (!at->cancelled_) {
            const auto now = std::chrono::steady_clock::now();
            if (give_up || now >= deadline) return false;
            at->wake_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, give_up_check));
        }
        Ptr next = at->pending_;
        lock.unlock();
        at = std::move(next);
    }
    return true;
}

bool StopToken::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

} // namespace vorna::platform
