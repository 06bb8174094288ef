#include "core/locations/file_details.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "core/fs/item_kind.h"

namespace vorna::core {

namespace {

struct DetailsCache {
    std::mutex mutex;
    std::unordered_map<std::string, FileDetails> map;
};

DetailsCache& details_cache() {
    static DetailsCache cache;
    return cache;
}

// Set once and kept for the life of the process, so readers need no lock.
std::atomic<const FileDetailsProvider*> details_provider{nullptr};

} // namespace

FileDetails file_dates_of(std::string_view path) {
    const std::string text(path);
    FileDetails details;
    if (text.find('\0') != std::string::npos) return details;
    struct statx st {};
    constexpr unsigned wanted = STATX_ATIME | STATX_BTIME;
    if (::statx(AT_FDCWD, text.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &st) != 0) return details;
    if ((st.stx_mask & STATX_BTIME) != 0) details.created = epoch_seconds(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    if ((st.stx_mask & STATX_ATIME) != 0) details.last_used = epoch_seconds(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    return details;
}

FileDetails file_details(std::string_view path) {
    DetailsCache& cache = details_cache();
    const std::string key(path);
    {
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.map.find(key); found != cache.map.end()) return found->second;
    }
    FileDetails details = file_dates_of(path);
    if (const FileDetailsProvider* provider = details_provider.load(std::memory_order_acquire)) {
        FileDetails given = (*provider)(path, details.last_used);
        if (given.created) details.created = given.created;
        if (given.last_used) details.last_used = given.last_used;
        details.added = given.added;
        details.version = std::move(given.version);
        details.description = std::move(given.description);
    }
    std::lock_guard lock(cache.mutex);
    // Emptied whole rather than evicted one by one: the insertion stays cheap
    // and a long run's memory stays flat.
    if (cache.map.size() >= file_details_cache_limit) cache.map.clear();
    cache.map.insert_or_assign(key, details);
    return details;
}

bool set_file_details_provider(FileDetailsProvider provider) {
    auto owned = std::make_unique<const FileDetailsProvider>(std::move(provider));
    const FileDetailsProvider* expected = nullptr;
    if (!details_provider.compare_exchange_strong(expected, owned.get(), std::memory_order_acq_rel)) return false;
    (void)owned.release(); // lives as long as the process
    return true;
}

std::optional<std::string> details_text_column(const Entry& entry, ColumnKind column) {
    if (column == ColumnKind::description) {
        if (entry.description()) return *entry.description();
        return file_details(entry.path).description;
    }
    if (column == ColumnKind::version) {
        if (entry.version()) return *entry.version();
        return file_details(entry.path).version;
    }
    return std::nullopt;
}

std::size_t file_details_cache_size() {
    DetailsCache& cache = details_cache();
    std::lock_guard lock(cache.mutex);
    return cache.map.size();
}

} // namespace vorna::core
