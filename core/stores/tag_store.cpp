#include "core/stores/tag_store.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/path/path.h"
#include "core/store/json_store.h"
#include "core/stores/tag_names.h"
#include "core/stores/unreadable_backup.h"

namespace vorna::core {

struct TagStore::Shared {
    std::filesystem::path path;
    mutable std::mutex mutex;
    TagIndex index;
    bool unreadable_on_disk = false; // the file existed but did not read
};

namespace {

std::shared_ptr<TagStore::Shared> load_shared(const std::filesystem::path& path) {
    auto shared = std::make_shared<TagStore::Shared>();
    shared->path = path;
    auto loaded = load_json_file<TagIndex>(path);
    if (!loaded) {
        shared->unreadable_on_disk = true;
    } else if (*loaded) {
        shared->index = std::move(**loaded);
    }
    return shared;
}

} // namespace

TagStore TagStore::open(const std::filesystem::path& path) {
    static std::mutex registry_mutex;
    static std::map<std::filesystem::path, std::weak_ptr<Shared>> registry;
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    const auto key = (error ? path : absolute).lexically_normal();
    std::lock_guard lock(registry_mutex);
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    if (auto live = registry[key].lock()) return TagStore(std::move(live));
    auto shared = load_shared(key);
    registry[key] = shared;
    return TagStore(std::move(shared));
}

const std::filesystem::path& TagStore::path() const { return shared_->path; }

template <class Change> std::expected<void, StoreError> TagStore::change(Change&& apply) {
    std::lock_guard lock(shared_->mutex);
    TagIndex copy = shared_->index;
    apply(copy);
    if (shared_->unreadable_on_disk) {
        if (auto moved = move_unreadable_aside(shared_->path); !moved && !moved.error().is_not_found()) {
            return std::unexpected(std::move(moved.error()));
        }
        shared_->unreadable_on_disk = false;
    }
    if (auto written = write_json_file_atomic(shared_->path, copy); !written) return written;
    shared_->index = std::move(copy);
    return {};
}

std::expected<std::vector<std::string>, StoreError> TagStore::tags_of(std::string_view path) const {
    std::lock_guard lock(shared_->mutex);
    return shared_->index.tags_of(path).value_or(std::vector<std::string>{});
}

std::expected<void, StoreError> TagStore::set_tags(std::string_view path, std::span<const std::string> names) {
    return change([&](TagIndex& index) { set_tag_store_entry(index, path, names); });
}

std::expected<void, StoreError> TagStore::remove_path(std::string_view path) {
    return change([&](TagIndex& index) { index.remove_entry(path); });
}

std::expected<void, StoreError> TagStore::move_path(std::string_view old_path, std::string_view new_path) {
    return change([&](TagIndex& index) { index.move_entries(old_path, new_path); });
}

TagIndex TagStore::snapshot() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->index;
}

std::vector<std::string> TagStore::known_tags() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->index.used;
}

std::optional<std::vector<std::string>> TagStore::find_tagged(std::string_view root,
                                                              std::span<const std::string> names,
                                                              std::size_t limit) const {
    std::vector<std::string> found;
    std::lock_guard lock(shared_->mutex);
    for (const auto& [key, tagged] : shared_->index.files) {
        if (found.size() >= limit) break;
        if (!path_key_within(tagged.path, root)) continue;
        const bool carries = std::ranges::any_of(tagged.tags, [&](const std::string& tag) {
            return std::ranges::any_of(names, [&](const std::string& name) { return same_tag(tag, name); });
        });
        if (carries) found.push_back(tagged.path);
    }
    return found;
}

std::expected<void, StoreError> TagStore::carry_tags(std::span<const PathMove> moves,
                                                     std::span<const PathMove> copies) {
    const auto tagged_below = [&](const std::string& path) {
        return std::ranges::any_of(shared_->index.files,
                                   [&](const auto& entry) { return path_key_within(entry.second.path, path); });
    };
    {
        // Most transfers carry no tagged item: those write nothing.
        std::lock_guard lock(shared_->mutex);
        const bool any = std::ranges::any_of(moves, [&](const PathMove& m) { return tagged_below(m.old_path); }) ||
                         std::ranges::any_of(copies, [&](const PathMove& c) { return tagged_below(c.old_path); });
        if (!any) return {};
    }
    return change([&](TagIndex& index) {
        for (const PathMove& move : moves) index.move_entries(move.old_path, move.new_path);
        for (const PathMove& copy : copies) index.copy_entries(copy.old_path, copy.new_path);
    });
}

std::expected<void, StoreError> TagSource::carry_tags(std::span<const PathMove> moves,
                                                      std::span<const PathMove> copies) {
    std::expected<void, StoreError> result;
    const auto give = [&](const PathMove& step, bool clear_old) {
        auto tags = tags_of(step.old_path);
        if (!tags || tags->empty()) return;
        if (auto set = set_tags(step.new_path, *tags); !set) result = std::move(set);
        if (clear_old) {
            if (auto cleared = set_tags(step.old_path, {}); !cleared) result = std::move(cleared);
        }
    };
    for (const PathMove& move : moves) give(move, true);
    for (const PathMove& copy : copies) give(copy, false);
    return result;
}

void carry_tags_to_new_paths(TagSource& tags, std::span<const PathMove> moves) { (void)tags.carry_tags(moves, {}); }

} // namespace vorna::core
