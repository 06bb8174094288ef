// Picture thumbnails made off the main thread. One process-wide store takes
// requests from every window: a hit is one lookup under a short lock; a
// miss is sent once to the store's workers (a kelv pool, "vorna-thumbs-N",
// started by the first miss),
// which make the thumbnail through the thumbnail cache (a cached PNG or the
// decoded picture), keep it for drawing and signal every subscribed window.
// A render never waits for a worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kelv/element/media.h"
#include "ui/listing/on_demand_pool.h"
#include "ui/listing/window_signals.h"

namespace vorna::ui {

// The pixel size asked for a display size in logical pixels: twice the
// size, rounded up to 64, 128, 256 or 512.
std::uint32_t thumbnail_bucket(float size);

struct ThumbnailKey {
    std::string path;
    std::uint32_t px = 0;
    std::uint64_t modified_ms = 0; // 0: not known
    bool operator==(const ThumbnailKey&) const = default;
};

struct ThumbnailKeyHash {
    std::size_t operator()(const ThumbnailKey& key) const;
};

// The key's time: whole milliseconds, 0 when unknown or before the epoch.
std::uint64_t modified_millis(std::optional<double> seconds);

class ThumbnailWorkers {
public:
    struct Options {
        std::optional<std::string> cache_folder; // none: nothing is stored on disk
        std::size_t threads = 3;
        std::size_t kept = 600;                        // entries kept, pictures or failures
        std::size_t kept_bytes = std::size_t{128} << 20; // pixels kept, so large thumbnails cannot fill memory
        // Makes the picture of a key; the default reads the thumbnail cache.
        std::function<std::shared_ptr<const kelv::ImageData>(const ThumbnailKey&)> make;
        std::string thread_name = "vorna-thumbs"; // the workers are this and a number
        // How many requests may wait (0: no bound); past it the oldest waiting
        // one is dropped and may be asked for again later.
        std::size_t queue_limit = 0;
        // Take the newest waiting request first (what was scrolled to last).
        bool newest_first = false;
    };
    explicit ThumbnailWorkers(Options options);
    ~ThumbnailWorkers();
    ThumbnailWorkers(const ThumbnailWorkers&) = delete;
    ThumbnailWorkers& operator=(const ThumbnailWorkers&) = delete;

    // The store of the process, made on first use over the thumbnail folder.
    static ThumbnailWorkers& shared();

    // The kept picture of the key; none yet sends it to the workers (once
    // while it is pending); none for good once it could not be made, until
    // the key (time or size) changes.
    std::shared_ptr<const kelv::ImageData> request(const ThumbnailKey& key);

    // `signal` is called (on a worker thread) once for each finished request,
    // picture or failure, until `unsubscribe` with the number `subscribe` gave.
    std::uint64_t subscribe(std::function<void()> signal) { return signals_.subscribe(std::move(signal)); }
    void unsubscribe(std::uint64_t number) { signals_.unsubscribe(number); }
    WindowSignals& signals() { return signals_; }

    // Blocks until no request is waiting or being made (tests, benchmarks).
    void wait_idle();

    // What is kept now (tests).
    std::size_t kept_entries();
    std::size_t kept_bytes();
    // Whether the key is waiting or being made (tests).
    bool is_pending(const ThumbnailKey& key);

private:
    struct Kept {
        std::shared_ptr<const kelv::ImageData> image; // none: making it failed
        std::uint64_t stamp = 0;
    };
    void drain();
    void make(ThumbnailKey key);
    void keep(ThumbnailKey key, std::shared_ptr<const kelv::ImageData> image);

    Options options_;
    // The cache lock and the pending lock are never held together.
    std::mutex cache_mutex_;
    std::unordered_map<ThumbnailKey, Kept, ThumbnailKeyHash> cache_;
    std::uint64_t uses_ = 0;
    std::size_t bytes_ = 0;
    std::mutex pending_mutex_;
    std::unordered_set<ThumbnailKey, ThumbnailKeyHash> pending_; // waiting or being made
    std::deque<ThumbnailKey> queue_;                              // waiting, oldest first
    std::size_t draining_ = 0;                                    // workers taking from the queue
    WindowSignals signals_;
    // Set when the store goes: a worker ends after the request in hand
    // rather than draining the queue first.
    std::atomic<bool> stopping_{false};
    OnDemandPool pool_; // last: its threads stop before the rest goes
};

// For render code: the thumbnail of a file at a display size, or none (then
// asked for, when its name is one of a picture).
std::shared_ptr<const kelv::ImageData> request_thumbnail(const std::string& path, std::string_view name,
                                                         std::optional<double> modified, float size);

// A preview's picture: a picture's thumbnail, a video's frame or a PDF's
// first page. Pending while it is being made; neither once it cannot be
// made (or the kind has no maker).
struct PreviewPicture {
    std::shared_ptr<const kelv::ImageData> image;
    bool pending = false;
};
PreviewPicture request_preview_picture(const std::string& path, std::string_view name, std::optional<double> modified,
                                       float size);

} // namespace vorna::ui
