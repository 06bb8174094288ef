#include "core/stores/progress_publisher.h"

#include "core/store/store_error.h"

namespace vorna::core {

namespace {

// Milliseconds from then to now; 0 when the clock cannot tell.
std::uint64_t millis_between(ProgressFilePublisher::Clock::time_point then,
                             ProgressFilePublisher::Clock::time_point now) {
    if (now <= then) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count());
}

} // namespace

bool ProgressFilePublisher::publish(const std::vector<ProgressFolder>& folders, bool busy, Clock::time_point now,
                                    std::uint64_t now_ms) {
    if (written_) {
        if (*written_ == folders) return false;
        if (busy && now - written_at_ < progress_busy_write_gap) return false;
    } else {
        if (folders.empty()) return false;
        prune_progress_files(path_.parent_path(), now_ms, progress_file_max_age_ms, own_pid_);
    }
    auto written = write_progress_file({.updated_ms = now_ms, .folders = folders}, path_);
    if (!written) {
        print_store_failure("색인 진행 상태를 적지 못함: ", written.error());
        return false;
    }
    written_ = folders;
    written_at_ = now;
    return true;
}

bool ProgressFilePublisher::refresh(Clock::time_point now, std::uint64_t now_ms) {
    if (!written_) return false;
    auto refreshed = refresh_progress_file(path_, *written_, millis_between(written_at_, now), now_ms);
    if (!refreshed.written) return false;
    if (!refreshed.result) {
        print_store_failure("색인 진행 상태를 다시 적지 못함: ", refreshed.result.error());
        return false;
    }
    written_at_ = now;
    return true;
}

} // namespace vorna::core
