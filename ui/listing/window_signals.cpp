#include "ui/listing/window_signals.h"

namespace vorna::ui {

std::uint64_t WindowSignals::subscribe(std::function<void()> signal) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = next_++;
    signals_.emplace_back(number, std::move(signal));
    return number;
}

void WindowSignals::unsubscribe(std::uint64_t number) {
    std::lock_guard lock(mutex_);
    std::erase_if(signals_, [number](const auto& entry) { return entry.first == number; });
}

void WindowSignals::notify() {
    std::lock_guard lock(mutex_);
    for (const auto& [number, signal] : signals_) signal();
}

} // namespace vorna::ui
