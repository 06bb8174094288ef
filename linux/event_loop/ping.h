// A wake-up ping over an eventfd. Every ping adds 2 to the counter and the
// last sender, when it goes, adds 1, so the receiver can tell "woken" (2 or
// more) from "every sender is gone" (odd) with a single read.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "base/unique_fd.h"

namespace kelv::linux_platform {

class PingSender;
class PingReceiver;
std::expected<std::pair<PingSender, PingReceiver>, std::string> make_ping();

class PingSender {
public:
    // Thread-safe; a failed write is ignored (the counter is full, so the
    // receiver wakes anyway).
    void ping() const;

private:
    struct Side;
    explicit PingSender(std::shared_ptr<Side> side) : side_(std::move(side)) {}
    std::shared_ptr<Side> side_;
    friend std::expected<std::pair<PingSender, PingReceiver>, std::string> make_ping();
};

class PingReceiver {
public:
    int fd() const { return fd_ ? fd_->get() : -1; }
    // Reads and resets the counter; 0 when nothing was pending.
    std::expected<std::uint64_t, std::string> read() const;
    // Wakes the owning loop again without a sender.
    void ping_self() const;

    static bool holds_ping(std::uint64_t counter) { return counter >= 2; }
    static bool senders_closed(std::uint64_t counter) { return (counter & 1) != 0; }

private:
    explicit PingReceiver(std::shared_ptr<vorna::base::UniqueFd> fd) : fd_(std::move(fd)) {}
    std::shared_ptr<vorna::base::UniqueFd> fd_;
    friend std::expected<std::pair<PingSender, PingReceiver>, std::string> make_ping();
};

// The text of the calling thread's errno, for error messages.
std::string errno_text(int error);

} // namespace kelv::linux_platform
