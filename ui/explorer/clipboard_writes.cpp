#include "ui/explorer/clipboard_writes.h"

#include <algorithm>

namespace vorna::ui {

std::uint64_t ClipboardWrites::begin() {
    std::lock_guard lock(mutex_);
    running_.push_back(++last_);
    return last_;
}

std::uint64_t ClipboardWrites::latest() const {
    std::lock_guard lock(mutex_);
    return last_;
}

void ClipboardWrites::wait_turn(std::uint64_t number) const {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return !any_running_through(number - 1); });
}

void ClipboardWrites::finish(std::uint64_t number) {
    {
        std::lock_guard lock(mutex_);
        std::erase(running_, number);
    }
    finished_.notify_all();
}

bool ClipboardWrites::wait_written(std::uint64_t through, std::stop_token stop) const {
    std::unique_lock lock(mutex_);
    return finished_.wait(lock, stop, [&] { return !any_running_through(through); });
}

bool ClipboardWrites::any_running_through(std::uint64_t through) const {
    return std::any_of(running_.begin(), running_.end(), [&](std::uint64_t number) { return number <= through; });
}

} // namespace vorna::ui
