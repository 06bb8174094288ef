#include "ui/listing/video_durations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/entry/file_kind.h"
#include "core/text/duration_label.h"
#include "ui/shell/ffmpeg_install_slot.h"

namespace vorna::ui {

std::optional<double> probe_video_length(const platform::FfmpegPaths& tools, const std::string& path) {
    const std::optional<content::MediaDurations> found = platform::FfmpegMediaTools(tools).probe(path);
    if (!found) return std::nullopt;
    const std::optional<double> seconds = found->video ? found->video : found->audio;
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
    return seconds;
}

VideoDurations::VideoDurations(Options options) : options_(std::move(options)), pool_(1, options_.thread_name) {}

VideoDurations::~VideoDurations() { stopping_ = true; }

VideoDurations& VideoDurations::shared() {
    static VideoDurations durations(Options{.probe = probe_video_length});
    return durations;
}

std::optional<double> VideoDurations::request(const std::string& path, std::optional<double> modified,
                                              const std::optional<platform::FfmpegPaths>& tools) {
    if (core::media_kind_of(path) != core::MediaKind::Video) return std::nullopt;
    if (!tools) return std::nullopt;
    ThumbnailKey key{path, duration_key_px, modified_millis(modified)};
    {
        std::lock_guard lock(mutex_);
        // A length does not depend on the copy of the tools: kept lengths stay.
        if (tools_ != tools) tools_ = tools;
        const std::uint64_t stamp = ++uses_;
        if (const auto found = results_.find(key); found != results_.end()) {
            found->second.stamp = stamp;
            return found->second.seconds;
        }
        if (!pending_.insert(key).second) return std::nullopt;
        queue_.push_back(std::move(key));
        if (queue_.size() > options_.queue_limit) {
            pending_.erase(queue_.front());
            queue_.pop_front();
        }
        // The worker drains the queue before it rests: one wake-up is enough.
        if (draining_) return std::nullopt;
        draining_ = true;
    }
    pool_.get().submit(kelv::Runnable([this] { drain(); }));
    return std::nullopt;
}

void VideoDurations::drain() {
    for (;;) {
        ThumbnailKey key;
        platform::FfmpegPaths tools;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || stopping_) {
                draining_ = false;
                return;
            }
            key = std::move(queue_.back());
            queue_.pop_back();
            tools = *tools_; // set by the request that queued it
        }
        keep(key, options_.probe ? options_.probe(tools, key.path) : std::nullopt);
        signals_.notify();
    }
}

void VideoDurations::keep(const ThumbnailKey& key, std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    pending_.erase(key);
    results_[key] = Kept{seconds, ++uses_};
    if (results_.size() <= options_.kept) return;
    // The least recently used go, after one sort; stamps are unique.
    std::vector<decltype(results_)::iterator> by_use;
    by_use.reserve(results_.size());
    for (auto entry = results_.begin(); entry != results_.end(); ++entry) by_use.push_back(entry);
    std::ranges::sort(by_use, {}, [](const auto& entry) { return entry->second.stamp; });
    const std::size_t extra = results_.size() - options_.kept;
    for (std::size_t i = 0; i < extra; ++i) results_.erase(by_use[i]);
}

void VideoDurations::wait_idle() { pool_.wait_idle(); }

std::size_t VideoDurations::kept_entries() {
    std::lock_guard lock(mutex_);
    return results_.size();
}

bool VideoDurations::is_pending(const ThumbnailKey& key) {
    std::lock_guard lock(mutex_);
    return pending_.contains(key);
}

std::string video_duration_text(double seconds) { return core::duration_label(seconds); }

std::optional<double> request_video_duration(kelv::App& app, const std::string& path, std::optional<double> modified) {
    return VideoDurations::shared().request(path, modified, ffmpeg_availability(app).read(app).tools);
}

} // namespace vorna::ui
