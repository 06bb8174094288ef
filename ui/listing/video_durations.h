// How long each video in the listing plays, found off the main thread. One
// process-wide store takes the requests of every window: a known length is
// one lookup under a short lock; a miss queues the file for the store's
// worker ("vorna-thumb-durations"), which asks ffprobe, keeps the answer
// (failures too) and signals the windows. A render never waits for it, and
// the store never looks for the media tools: each request brings the ones
// the app knows of (ui/shell/ffmpeg_install_slot.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/engines/media_engines.h"
#include "ui/listing/on_demand_pool.h"
#include "ui/listing/thumbnail_workers.h"
#include "ui/listing/window_signals.h"

namespace kelv {
class App;
}

namespace vorna::ui {

// The size field of a duration's key: one per file, whatever its tile's size.
inline constexpr std::uint32_t duration_key_px = 64;

class VideoDurations {
public:
    struct Options {
        // A video's length in seconds by the tools given; none when it has
        // none or the probe fails.
        std::function<std::optional<double>(const platform::FfmpegPaths& tools, const std::string& path)> probe;
        std::size_t queue_limit = 128; // past it the oldest waiting request is dropped
        std::size_t kept = 1000;       // lengths and failures kept, least recently used out first
        std::string thread_name = "vorna-thumb-durations";
    };
    explicit VideoDurations(Options options);
    ~VideoDurations();
    VideoDurations(const VideoDurations&) = delete;
    VideoDurations& operator=(const VideoDurations&) = delete;

    // The store of the process, made on first use: it probes with ffprobe.
    static VideoDurations& shared();

    // The length of a video file; none yet queues it (once while it waits),
    // none for good when it has none, until its modification time changes.
    // Other files, and every file without tools, give none. The worker
    // probes with the tools of the latest request.
    std::optional<double> request(const std::string& path, std::optional<double> modified,
                                  const std::optional<platform::FfmpegPaths>& tools);

    WindowSignals& signals() { return signals_; }

    // Blocks until nothing waits or is being probed (tests, benchmarks).
    void wait_idle();
    std::size_t kept_entries();
    bool is_pending(const ThumbnailKey& key);

private:
    struct Kept {
        std::optional<double> seconds; // none: the probe found no length
        std::uint64_t stamp = 0;
    };
    void drain();
    void keep(const ThumbnailKey& key, std::optional<double> seconds);

    Options options_;
    // One lock for the tools, the queue, the pending set and the results.
    std::mutex mutex_;
    std::optional<platform::FfmpegPaths> tools_;
    std::deque<ThumbnailKey> queue_; // oldest first; the newest is probed first
    std::unordered_set<ThumbnailKey, ThumbnailKeyHash> pending_;
    std::unordered_map<ThumbnailKey, Kept, ThumbnailKeyHash> results_;
    std::uint64_t uses_ = 0;
    bool draining_ = false;
    WindowSignals signals_;
    // Set when the store goes: a worker ends after the request in hand
    // rather than draining the queue first.
    std::atomic<bool> stopping_{false};
    OnDemandPool pool_; // last: its thread stops before the rest goes; started by the first request
};

// What ffprobe gives as the file's length: its pictures', else its sound's;
// none unless finite and above zero.
std::optional<double> probe_video_length(const platform::FfmpegPaths& tools, const std::string& path);

// A length as a tile shows it: the duration label ("m:ss", or "h:mm:ss" from an
// hour on).
std::string video_duration_text(double seconds);

// For render code (main thread): the video's length by the media tools the
// app knows of, or none (then asked for, when there are tools).
std::optional<double> request_video_duration(kelv::App& app, const std::string& path, std::optional<double> modified);

} // namespace vorna::ui
