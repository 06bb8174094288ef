// A window's own progress file kept current: written when the window's
// progress changes, no more than every 500 ms while indexing is busy, and
// rewritten unchanged now and then so readers do not take it for stale.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/stores/index_progress.h"

namespace vorna::core {

inline constexpr std::chrono::milliseconds progress_busy_write_gap{500};

class ProgressFilePublisher {
public:
    using Clock = std::chrono::steady_clock;

    ProgressFilePublisher(std::filesystem::path path, std::uint32_t own_pid)
        : path_(std::move(path)), own_pid_(own_pid) {}

    // The poll step: writes the list unless it equals the last one written,
    // the last write is under 500 ms old while busy, or nothing was written
    // yet and the list is empty. The first write first prunes day-old files
    // of other processes. A failed write is printed and changes nothing.
    // Returns whether the file was written.
    bool publish(const std::vector<ProgressFolder>& folders, bool busy, Clock::time_point now,
                 std::uint64_t now_ms);
    // The periodic task: rewrites the last list with a new time once it is
    // due (`refresh_progress_file`). Returns whether the file was written.
    bool refresh(Clock::time_point now, std::uint64_t now_ms);

    const std::filesystem::path& path() const { return path_; }
    bool written() const { return written_.has_value(); }

private:
    std::filesystem::path path_;
    std::uint32_t own_pid_;
    std::optional<std::vector<ProgressFolder>> written_;
    Clock::time_point written_at_{};
};

} // namespace vorna::core
