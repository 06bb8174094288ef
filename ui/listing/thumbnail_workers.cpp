#include "ui/listing/thumbnail_workers.h"

#include "base/thread_name.h"
#include "core/entry/file_kind.h"
#include "core/thumbnails/thumbnail_cache.h"
#include "platform/app_env/data_folder.h"
#include "ui/listing/listing_state.h"

namespace vorna::ui {

namespace {

std::string slot_key(const std::string& path, std::uint32_t size) { return std::to_string(size) + ":" + path; }

std::shared_ptr<const kelv::ImageData> image_of(core::ThumbnailImage thumbnail) {
    auto image = std::make_shared<kelv::ImageData>();
    image->width = thumbnail.width;
    image->height = thumbnail.height;
    image->format = kelv::PixelFormat::bgra;
    image->pixels = std::move(thumbnail.pixels);
    return image;
}

} // namespace

ThumbnailWorkers::ThumbnailWorkers(Options options) : options_(std::move(options)) {
    const std::size_t count = std::max<std::size_t>(options_.threads, 1);
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this, i] { work(i); });
}

ThumbnailWorkers::~ThumbnailWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

ThumbnailWorkers& ThumbnailWorkers::shared() {
    static ThumbnailWorkers workers([] {
        Options options;
        if (std::optional<std::filesystem::path> folder = platform::thumbs_folder()) options.cache_folder = folder->string();
        return options;
    }());
    return workers;
}

std::shared_ptr<const kelv::ImageData> ThumbnailWorkers::request_thumbnail(const std::string& path, std::uint32_t size) {
    std::string key = slot_key(path, size);
    {
        std::lock_guard lock(mutex_);
        const auto found = slots_.find(key);
        if (found != slots_.end()) return found->second.image;
        slots_.emplace(key, Slot{});
        queue_.push_back(std::move(key));
    }
    wake_.notify_one();
    return nullptr;
}

std::uint64_t ThumbnailWorkers::subscribe(std::function<void()> signal) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = next_subscriber_++;
    subscribers_.emplace_back(number, std::move(signal));
    return number;
}

void ThumbnailWorkers::unsubscribe(std::uint64_t number) {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [number](const auto& subscriber) { return subscriber.first == number; });
}

ThumbnailSubscription::~ThumbnailSubscription() { ThumbnailWorkers::shared().unsubscribe(number); }

void ThumbnailWorkers::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

void ThumbnailWorkers::work(std::size_t number) {
    base::set_thread_name("vorna-thumbs-" + std::to_string(number));
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::string key = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();

        const std::size_t colon = key.find(':');
        const auto size = static_cast<std::uint32_t>(std::stoul(key.substr(0, colon)));
        const core::ThumbnailRequest request{
            .path = key.substr(colon + 1),
            .size = size,
            .cache_folder = options_.cache_folder.value_or(""),
            // Only pictures are asked for; other kinds have no maker here.
            .renderer = [](std::string_view, core::PreviewKind, std::uint32_t) -> core::ThumbnailResult {
                return std::optional<core::ThumbnailImage>{};
            }};
        core::ThumbnailResult made = core::make_thumbnail(request);
        std::shared_ptr<const kelv::ImageData> image;
        if (made && *made && made->value().width > 0 && made->value().height > 0) image = image_of(std::move(**made));

        lock.lock();
        --busy_;
        if (const auto slot = slots_.find(key); slot != slots_.end()) {
            slot->second = Slot{image, true};
            if (image) ready_order_.push_back(key);
        }
        while (ready_order_.size() > options_.kept) {
            slots_.erase(ready_order_.front());
            ready_order_.pop_front();
        }
        if (image) signal_ready();
        if (queue_.empty() && busy_ == 0) idle_.notify_all();
    }
}

void ThumbnailWorkers::signal_ready() {
    // Under the lock, so that a window that unsubscribed is never signalled.
    for (const auto& [number, signal] : subscribers_) signal();
}

} // namespace vorna::ui
