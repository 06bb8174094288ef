#include "ui/listing/video_durations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/entry/file_kind.h"
#include "platform/app_env/data_folder.h"
#include "platform/engines/media_engines.h"

namespace vorna::ui {

namespace {

std::optional<platform::FfmpegPaths> media_tools_of_data_folder() {
    const std::optional<std::filesystem::path> data = platform::data_folder();
    if (!data) return std::nullopt;
    return platform::find_ffmpeg_tools(*data / "explorer");
}

// Looked up again for each probe: an install or removal since counts.
std::optional<double> probe_with_media_tools(const std::string& path) {
    const std::optional<platform::FfmpegPaths> tools = media_tools_of_data_folder();
    if (!tools) return std::nullopt;
    return probe_video_length(*tools, path);
}

} // namespace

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
    static VideoDurations durations(Options{
        .tools_found = [] { return media_tools_of_data_folder().has_value(); },
        .probe = probe_with_media_tools,
    });
    return durations;
}

bool VideoDurations::tools_there() {
    std::lock_guard lock(tools_mutex_);
    const auto now = options_.now();
    // A clock that went back counts as a recent check.
    if (tools_checked_ && now - *tools_checked_ < options_.tool_check_period) return tools_found_;
    tools_found_ = options_.tools_found && options_.tools_found();
    tools_checked_ = now;
    return tools_found_;
}

std::optional<double> VideoDurations::request(const std::string& path, std::optional<double> modified) {
    if (core::media_kind_of(path) != core::MediaKind::Video) return std::nullopt;
    if (!tools_there()) return std::nullopt;
    ThumbnailKey key{path, duration_key_px, modified_millis(modified)};
    {
        std::lock_guard lock(mutex_);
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
    pool_.submit(kelv::Runnable([this] { drain(); }));
    return std::nullopt;
}

void VideoDurations::drain() {
    for (;;) {
        ThumbnailKey key;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || stopping_) {
                draining_ = false;
                return;
            }
            key = std::move(queue_.back());
            queue_.pop_back();
        }
        keep(key, options_.probe ? options_.probe(key.path) : std::nullopt);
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

std::string video_duration_text(double seconds) {
    // Held below a billion hours, so the conversion stays defined.
    const double held = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 3.6e12) : 0.0;
    const auto whole = static_cast<std::uint64_t>(held);
    const std::uint64_t hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    if (hours > 0) return fmt::format("{}:{:02}:{:02}", hours, minutes, rest);
    return fmt::format("{}:{:02}", minutes, rest);
}

std::optional<double> request_video_duration(const std::string& path, std::optional<double> modified) {
    return VideoDurations::shared().request(path, modified);
}

} // namespace vorna::ui
