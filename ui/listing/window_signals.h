// The windows waiting on a background store: each subscribes a signal, which
// the store's workers call when a result is ready; the window then redraws
// and finds the result in the store.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vorna::ui {

class WindowSignals {
public:
    // `signal` is called on a worker thread until `unsubscribe` with the
    // number this gave.
    std::uint64_t subscribe(std::function<void()> signal);
    void unsubscribe(std::uint64_t number);
    // Calls every signal; under the lock, so a window that unsubscribed is
    // never signalled afterwards.
    void notify();

private:
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> signals_;
    std::uint64_t next_ = 1;
};

} // namespace vorna::ui
