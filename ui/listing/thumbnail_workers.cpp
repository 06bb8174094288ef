#include "ui/listing/thumbnail_workers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/entry/file_kind.h"
#include "core/thumbnails/thumbnail_cache.h"
#include "platform/app_env/data_folder.h"
#include "platform/media/preview_pictures.h"
#include "ui/listing/app_icons.h"
#include "ui/listing/listing_state.h"

namespace vorna::ui {

namespace {

std::shared_ptr<const kelv::ImageData> image_of(core::ThumbnailImage thumbnail) {
    auto image = std::make_shared<kelv::ImageData>();
    image->width = thumbnail.width;
    image->height = thumbnail.height;
    image->format = kelv::PixelFormat::bgra;
    image->pixels = std::move(thumbnail.pixels);
    return image;
}

std::size_t bytes_of(const std::shared_ptr<const kelv::ImageData>& image) { return image ? image->pixels.size() : 0; }

} // namespace

std::uint32_t thumbnail_bucket(float size) {
    const double doubled = std::ceil(2.0 * static_cast<double>(size));
    const double px = std::isnan(doubled) || doubled < 0 ? 0 : std::min(doubled, 4294967295.0);
    if (px <= 64) return 64;
    if (px <= 128) return 128;
    if (px <= 256) return 256;
    return 512;
}

std::size_t ThumbnailKeyHash::operator()(const ThumbnailKey& key) const {
    std::size_t hash = std::hash<std::string>{}(key.path);
    hash ^= std::hash<std::uint64_t>{}((std::uint64_t{key.px} << 48) ^ key.modified_ms) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

std::uint64_t modified_millis(std::optional<double> seconds) {
    if (!seconds || std::isnan(*seconds)) return 0;
    const double ms = std::trunc(*seconds * 1000.0);
    if (ms <= 0) return 0;
    if (ms >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ms);
}

ThumbnailWorkers::ThumbnailWorkers(Options options)
    : options_(std::move(options)), pool_(std::max<std::size_t>(options_.threads, 1), options_.thread_name) {
    if (!options_.make) {
        options_.make = [folder = options_.cache_folder.value_or("")](const ThumbnailKey& key) {
            const core::ThumbnailRequest request{
                .path = key.path,
                .size = key.px,
                .cache_folder = folder,
                // Video frames and PDF pages; the listings ask only for pictures.
                .renderer = platform::preview_picture_renderer()};
            core::ThumbnailResult made = core::make_thumbnail(request);
            std::shared_ptr<const kelv::ImageData> image;
            if (made && *made && made->value().width > 0 && made->value().height > 0) image = image_of(std::move(**made));
            return image;
        };
    }
}

ThumbnailWorkers::~ThumbnailWorkers() { stopping_ = true; }

ThumbnailWorkers& ThumbnailWorkers::shared() {
    static ThumbnailWorkers workers([] {
        Options options;
        if (std::optional<std::filesystem::path> folder = platform::thumbs_folder()) options.cache_folder = folder->string();
        return options;
    }());
    return workers;
}

std::shared_ptr<const kelv::ImageData> ThumbnailWorkers::request(const ThumbnailKey& key) {
    {
        std::lock_guard lock(cache_mutex_);
        const std::uint64_t stamp = ++uses_;
        if (const auto found = cache_.find(key); found != cache_.end()) {
            found->second.stamp = stamp;
            return found->second.image;
        }
    }
    {
        std::lock_guard lock(pending_mutex_);
        if (!pending_.insert(key).second) return nullptr;
        queue_.push_back(key);
        if (options_.queue_limit > 0 && queue_.size() > options_.queue_limit) {
            pending_.erase(queue_.front());
            queue_.pop_front();
        }
        // Each worker drains the queue before it rests, so one more is only
        // woken while some are resting.
        if (draining_ >= pool_.thread_count()) return nullptr;
        ++draining_;
    }
    pool_.get().submit(kelv::Runnable([this] { drain(); }));
    return nullptr;
}

void ThumbnailWorkers::drain() {
    for (;;) {
        ThumbnailKey key;
        {
            std::lock_guard lock(pending_mutex_);
            if (queue_.empty() || stopping_) {
                --draining_;
                return;
            }
            if (options_.newest_first) {
                key = std::move(queue_.back());
                queue_.pop_back();
            } else {
                key = std::move(queue_.front());
                queue_.pop_front();
            }
        }
        make(std::move(key));
    }
}

void ThumbnailWorkers::make(ThumbnailKey key) {
    keep(key, options_.make(key));
    {
        std::lock_guard lock(pending_mutex_);
        pending_.erase(key);
    }
    signals_.notify();
}

void ThumbnailWorkers::keep(ThumbnailKey key, std::shared_ptr<const kelv::ImageData> image) {
    // Let go of after the lock: freeing large pictures never holds up a draw.
    std::vector<std::shared_ptr<const kelv::ImageData>> released;
    std::lock_guard lock(cache_mutex_);
    const std::size_t added = bytes_of(image);
    auto [slot, inserted] = cache_.try_emplace(std::move(key));
    if (!inserted) {
        bytes_ -= bytes_of(slot->second.image);
        released.push_back(std::move(slot->second.image));
    }
    slot->second = Kept{std::move(image), ++uses_};
    bytes_ += added;
    if (cache_.size() <= options_.kept && bytes_ <= options_.kept_bytes) return;
    // The least recently used go first, all at once after one sort, until
    // both limits hold; the newest entry always stays.
    std::vector<decltype(cache_)::iterator> by_use;
    by_use.reserve(cache_.size());
    for (auto entry = cache_.begin(); entry != cache_.end(); ++entry) by_use.push_back(entry);
    std::ranges::sort(by_use, {}, [](const auto& entry) { return entry->second.stamp; });
    for (auto entry : by_use) {
        if (cache_.size() <= 1 || (cache_.size() <= options_.kept && bytes_ <= options_.kept_bytes)) break;
        bytes_ -= bytes_of(entry->second.image);
        released.push_back(std::move(entry->second.image));
        cache_.erase(entry);
    }
}

void ThumbnailWorkers::wait_idle() { pool_.wait_idle(); }

std::size_t ThumbnailWorkers::kept_entries() {
    std::lock_guard lock(cache_mutex_);
    return cache_.size();
}

bool ThumbnailWorkers::is_pending(const ThumbnailKey& key) {
    std::lock_guard lock(pending_mutex_);
    return pending_.contains(key);
}

std::size_t ThumbnailWorkers::kept_bytes() {
    std::lock_guard lock(cache_mutex_);
    return bytes_;
}

std::shared_ptr<const kelv::ImageData> request_thumbnail(const std::string& path, std::string_view name,
                                                         std::optional<double> modified, float size) {
    // Only pictures have a thumbnail maker; asking for others would fill the
    // cache with failures that push real thumbnails out.
    if (core::preview_kind_for_name(name) != core::PreviewKind::Picture) return nullptr;
    return ThumbnailWorkers::shared().request({path, thumbnail_bucket(size), modified_millis(modified)});
}

PreviewPicture request_preview_picture(const std::string& path, std::string_view name, std::optional<double> modified,
                                       float size) {
    const core::PreviewKind kind = core::preview_kind_for_name(name);
    if (kind != core::PreviewKind::Picture && kind != core::PreviewKind::Video && kind != core::PreviewKind::Pdf)
        return {};
    ThumbnailWorkers& workers = ThumbnailWorkers::shared();
    const ThumbnailKey key{path, thumbnail_bucket(size), modified_millis(modified)};
    PreviewPicture picture{.image = workers.request(key)};
    if (!picture.image) picture.pending = workers.is_pending(key);
    return picture;
}

} // namespace vorna::ui
