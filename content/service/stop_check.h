// The test long walks ask between items: has the work become stale because
// the exclusion list changed, through the program or in the settings file?
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "content/service/service_messages.h"
#include "content/service/service_state.h"

namespace vorna::content {

// The exclusion list must be read from the settings file again.
struct RecheckState {
    std::mutex mutex;
    bool recheck_exclusions = false;
};

class StopCheck {
public:
    StopCheck(std::vector<std::string> exclusions, std::shared_ptr<SharedServiceState> shared,
              std::shared_ptr<RecheckState> recheck, std::uint64_t generation,
              std::shared_ptr<ExclusionSource> source);

    // True while the operation may go on.
    bool keep_going() const;

private:
    std::vector<std::string> exclusions_;
    std::shared_ptr<SharedServiceState> shared_;
    std::shared_ptr<RecheckState> recheck_;
    std::uint64_t generation_;
    std::shared_ptr<ExclusionSource> source_;
};

// The saved settings' exclusion list, re-read when the file's time or size
// changed (or always when forced).
class SettingsFileExclusions : public ExclusionSource {
public:
    explicit SettingsFileExclusions(std::string path) : path_(std::move(path)) {}
    std::optional<std::vector<std::string>> current_exclusions(bool force) override;
    std::optional<std::vector<std::string>> take_saved_roots() override;

private:
    std::string path_;
    // The loop and the stop checks of a run's workers read through one object.
    std::mutex mutex_;
    std::optional<std::pair<std::int64_t, std::int64_t>> last_seen_; // modification ns, size
    std::optional<std::vector<std::string>> saved_roots_;
};

} // namespace vorna::content
