#pragma once
// A registration that ends when the Subscription is dropped (unless detached), so one
// discarded on the spot ends at once: keep it or detach it.

#include <functional>
#include <utility>

namespace kelv {

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::move_only_function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::move(o.cancel_)) { o.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::move(o.cancel_);
            o.cancel_ = nullptr;
        }
        return *this;
    }
    ~Subscription() { reset(); }
    // Keeps the registration for the app's lifetime.
    void detach() { cancel_ = nullptr; }

private:
    void reset() {
        if (cancel_) {
            auto c = std::move(cancel_);
            cancel_ = nullptr;
            c();
        }
    }
    std::move_only_function<void()> cancel_;
};

}  // namespace kelv
