#include "ui/explorer/folder_sizes.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

std::int64_t folder_size_stamp(std::optional<double> modified) {
    if (!modified || std::isnan(*modified)) return 0;
    const double seconds = std::trunc(*modified);
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    if (seconds >= limit) return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds);
}

std::string folder_size_key(std::string_view path, std::optional<double> modified) {
    std::string key(path);
    key.push_back('\0');
    key += std::to_string(folder_size_stamp(modified));
    return key;
}

FolderSizeCache::FolderSizeCache(FolderSizeCache&& other) noexcept
    : sizes_(std::exchange(other.sizes_, {})),
      cancel_(std::exchange(other.cancel_, std::make_shared<std::atomic<bool>>(false))) {}

FolderSizeCache& FolderSizeCache::operator=(FolderSizeCache&& other) noexcept {
    if (this == &other) return *this;
    cancel_->store(true, std::memory_order_relaxed);
    sizes_ = std::exchange(other.sizes_, {});
    cancel_ = std::exchange(other.cancel_, std::make_shared<std::atomic<bool>>(false));
    return *this;
}

FolderSizeCache::~FolderSizeCache() { cancel_->store(true, std::memory_order_relaxed); }

bool FolderSizeCache::begin(const std::string& key) { return sizes_.try_emplace(key).second; }

void FolderSizeCache::finish(const std::string& key, const core::SizeSummary& summary) {
    sizes_[key] = FolderSize{summary, summary.complete ? FolderSizeState::complete : FolderSizeState::partial};
}

const FolderSize* FolderSizeCache::find(std::string_view path, std::optional<double> modified) const {
    const auto found = sizes_.find(folder_size_key(path, modified));
    return found == sizes_.end() ? nullptr : &found->second;
}

std::pair<std::uint64_t, FolderSizeState> FolderSizeCache::state_of(std::string_view path,
                                                                    std::optional<double> modified) const {
    const FolderSize* size = find(path, modified);
    if (size == nullptr) return {0, FolderSizeState::counting};
    return {size->summary.total_bytes, size->state};
}

std::string folder_size_text(core::UiLanguage language, const FolderSize* size) {
    if (size == nullptr || size->state == FolderSizeState::counting) {
        return std::string(core::ui_text(language, core::text::calculating));
    }
    std::string text = core::fill_text(language, core::text::size_and_file_count,
                                               {{"size", core::format_byte_size(language, size->summary.total_bytes)},
                                                {"n", core::format_count(language, size->summary.files)}});
    if (size->state == FolderSizeState::partial) {
        text += ", ";
        text += core::ui_text(language, core::text::partially_calculated);
    }
    if (size->summary.unreadable_folders != 0) {
        text += ", ";
        text += core::ui_text(language, core::text::some_folders_unreadable);
    }
    return text;
}

void request_folder_size(ExplorerView& view, const std::string& path, std::optional<double> modified,
                         ExplorerView::Cx& cx) {
    std::string key = folder_size_key(path, modified);
    if (!view.folder_sizes->begin(key)) return;
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, key = std::move(key), path,
              cancel = view.folder_sizes->cancel_flag()](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          // The count ends at its own limits, or when its window goes: up to
          // 30 s of walking the disk for nobody otherwise.
          kelv::Task<core::SizeSummary> count = app.background().spawn([fs, path, cancel] {
              return core::collect_folder_sizes(*fs, path, folder_size_max_items, folder_size_max_seconds, *cancel);
          });
          const core::SizeSummary summary = co_await count;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              view.folder_sizes->finish(key, summary);
              cx.notify();
          });
      }).detach();
}

} // namespace vorna::ui
