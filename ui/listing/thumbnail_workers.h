// Picture thumbnails made off the main thread. One process-wide pool of
// threads ("vorna-thumbs-N") takes requests from every window, makes each
// thumbnail through the thumbnail cache (reading a cached PNG or decoding
// the picture), keeps the pixels ready for drawing, and signals every
// subscribed window when a picture is ready so that it draws again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kelv/element/media.h"

namespace vorna::ui {

class ThumbnailWorkers {
public:
    struct Options {
        std::optional<std::string> cache_folder; // none: nothing is stored
        std::size_t threads = 2;
        std::size_t kept = 4096; // ready pictures kept before the oldest are dropped
    };
    explicit ThumbnailWorkers(Options options);
    ~ThumbnailWorkers();
    ThumbnailWorkers(const ThumbnailWorkers&) = delete;
    ThumbnailWorkers& operator=(const ThumbnailWorkers&) = delete;

    // The pool of the process, made on first use over the thumbnail folder.
    static ThumbnailWorkers& shared();

    // The ready picture of `path` fitting a square of `size`; none yet
    // queues it (once), none for good when it could not be made.
    std::shared_ptr<const kelv::ImageData> request_thumbnail(const std::string& path, std::uint32_t size);

    // `signal` is called (on a worker thread) each time new pictures are
    // ready, until `unsubscribe` with the number `subscribe` gave.
    std::uint64_t subscribe(std::function<void()> signal);
    void unsubscribe(std::uint64_t number);

    // Blocks until the queue is empty and no worker is busy (tests, benchmarks).
    void wait_idle();

private:
    struct Slot {
        std::shared_ptr<const kelv::ImageData> image;
        bool done = false; // made, or failed for good
    };
    void work(std::size_t number);
    void signal_ready();

    Options options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> queue_; // keys
    std::unordered_map<std::string, Slot> slots_;
    std::deque<std::string> ready_order_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> subscribers_;
    std::uint64_t next_subscriber_ = 1;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vorna::ui
