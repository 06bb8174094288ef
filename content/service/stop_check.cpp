#include "content/service/stop_check.h"

#include <sys/stat.h>

#include <utility>

#include "core/scope/root_lists.h"
#include "core/stores/index_settings.h"

namespace vorna::content {

StopCheck::StopCheck(std::vector<std::string> exclusions, std::shared_ptr<SharedServiceState> shared,
                     std::shared_ptr<RecheckState> recheck, std::uint64_t generation,
                     std::shared_ptr<ExclusionSource> source)
    : exclusions_(std::move(exclusions)), shared_(std::move(shared)), recheck_(std::move(recheck)),
      generation_(generation), source_(std::move(source)) {}

bool StopCheck::keep_going() const {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->state.exclusion_generation != generation_) return false;
    }
    if (!source_) return true;
    std::lock_guard lock(recheck_->mutex);
    if (recheck_->recheck_exclusions) return false;
    auto answer = source_->current_exclusions(false);
    if (!answer) return true;
    if (core::same_root_set(core::normalize_root_list(*answer), exclusions_)) return true;
    recheck_->recheck_exclusions = true;
    return false;
}

std::optional<std::vector<std::string>> SettingsFileExclusions::current_exclusions(bool force) {
    struct stat info {};
    std::optional<std::pair<std::int64_t, std::int64_t>> seen;
    if (::stat(path_.c_str(), &info) == 0)
        seen = std::pair{static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                         static_cast<std::int64_t>(info.st_size)};
    std::lock_guard lock(mutex_);
    if (!force && seen == last_seen_) return std::nullopt;
    auto settings = core::IndexSettings::load_or_default(path_);
    if (!settings) return std::nullopt;
    last_seen_ = seen;
    // A missing file names no folders; the ones the program started with stand.
    if (seen) saved_roots_ = settings->folders;
    return settings->exclusion_list();
}

std::optional<std::vector<std::string>> SettingsFileExclusions::take_saved_roots() {
    std::lock_guard lock(mutex_);
    return std::exchange(saved_roots_, std::nullopt);
}

} // namespace vorna::content
