// The order of the writes to the system clipboard. Each write runs on a
// thread of its own, since the clipboard tool may take seconds; numbered in
// the order the user copied, they run one after another, so the system
// clipboard ends with the last copy, and a paste reads the clipboard only
// once every write begun before it has finished.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <vector>

namespace vorna::ui {

class ClipboardWrites {
public:
    // A new write's number, later than every number given before.
    std::uint64_t begin();
    // The number of the last write begun; 0 before any.
    std::uint64_t latest() const;
    // Waits until every write numbered before `number` has finished.
    void wait_turn(std::uint64_t number) const;
    void finish(std::uint64_t number);
    // Waits until every write numbered up to `through` has finished; false
    // when `stop` came first.
    bool wait_written(std::uint64_t through, std::stop_token stop) const;

private:
    bool any_running_through(std::uint64_t through) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable_any finished_;
    std::uint64_t last_ = 0;
    std::vector<std::uint64_t> running_;
};

} // namespace vorna::ui
