#include "core/stores/tag_lookup.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/thread_name.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/scope/path_forms.h"

namespace vorna::core {

namespace {

struct TagLookupState {
    std::mutex mutex;
    std::size_t running = 0;
    std::vector<std::string> in_flight;
};

// Never destroyed: a detached lookup thread may still be asking when the
// program exits, after the destructors of statics have run.
TagLookupState& lookup_state() {
    static TagLookupState& state = *new TagLookupState;
    return state;
}

void give_back_slot() {
    TagLookupState& state = lookup_state();
    std::lock_guard lock(state.mutex);
    --state.running;
}

// One sender (the lookup thread), one receiver (the listing's task); the
// receiver leaving makes the next send fail, so the thread stops early.
struct TagChannel {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<std::string, std::vector<std::string>>> pairs;
    bool sender_done = false;
    bool receiver_gone = false;

    bool send(std::string key, std::vector<std::string> tags) {
        std::lock_guard lock(mutex);
        if (receiver_gone) return false;
        pairs.emplace_back(std::move(key), std::move(tags));
        ready.notify_one();
        return true;
    }
    void close() {
        std::lock_guard lock(mutex);
        sender_done = true;
        ready.notify_one();
    }
};

std::string_view without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

struct LookupWork {
    // Only the paths: a copy of every entry of a large folder would double
    // the listing's memory while the lookup runs.
    std::vector<std::string> paths;
    std::vector<std::string> mount_points;
    std::shared_ptr<const TagSource> source;
    std::shared_ptr<TagChannel> channel;
    std::chrono::steady_clock::time_point deadline;

    // Whether the entry is a mount point, written as one or reached through a
    // link whose last component is that of a mount point.
    bool is_mount_point(const std::string& entry_path,
                        std::unordered_map<std::string, std::optional<std::string>>& real_parents) {
        const std::string_view path = without_trailing_slashes(entry_path);
        for (const std::string& mount : mount_points) {
            if (path == without_trailing_slashes(mount)) return true;
        }
        const std::string_view last = path_file_name(entry_path);
        const bool named_like_one = std::ranges::any_of(
            mount_points, [&](const std::string& mount) { return path_file_name(mount) == last; });
        const std::optional<std::string> parent = path_parent(entry_path);
        if (!named_like_one || !parent) return false;
        auto [cached, fresh] = real_parents.try_emplace(*parent);
        if (fresh) {
            if (char* real = ::realpath(parent->c_str(), nullptr)) {
                cached->second = std::string(real);
                std::free(real);
            }
        }
        if (!cached->second) return false;
        const std::string real_path = std::string(without_trailing_slashes(*cached->second)) + "/" + std::string(last);
        return std::ranges::any_of(mount_points, [&](const std::string& mount) {
            const std::optional<std::string> rest = strip_base_prefix(real_path, mount);
            return rest && rest->empty();
        });
    }

    void run() {
        std::unordered_map<std::string, std::optional<std::string>> real_parents;
        for (const std::string& path : paths) {
            if (std::chrono::steady_clock::now() >= deadline) break;
            if (is_mount_point(path, real_parents)) continue;
            if (std::chrono::steady_clock::now() >= deadline) break;
            auto tags = run_exclusive_lookup(*source, path);
            if (!tags || tags->empty()) continue;
            if (!channel->send(path_key(path), std::move(*tags))) break;
        }
        channel->close();
        give_back_slot();
    }
};

bool start_named_thread(std::function<void()> work) {
    try {
        std::thread([work = std::move(work)] {
            base::set_thread_name(tag_lookup_thread_name);
            work();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

std::expected<std::vector<std::string>, StoreError> run_exclusive_lookup(const TagSource& source,
                                                                         std::string_view path) {
    TagLookupState& state = lookup_state();
    {
        std::lock_guard lock(state.mutex);
        if (std::ranges::find(state.in_flight, path) != state.in_flight.end()) {
            return std::unexpected(StoreError::os(EWOULDBLOCK));
        }
        state.in_flight.emplace_back(path);
    }
    auto tags = source.tags_of(path);
    std::lock_guard lock(state.mutex);
    if (auto at = std::ranges::find(state.in_flight, path); at != state.in_flight.end()) state.in_flight.erase(at);
    return tags;
}

std::size_t tag_lookups_running() {
    TagLookupState& state = lookup_state();
    std::lock_guard lock(state.mutex);
    return state.running;
}

TagsByPathKey lookup_entry_tags(std::span<const Entry> entries, std::shared_ptr<const TagSource> source,
                                const TagLookupSettings& settings) {
    std::vector<std::string> mount_points = settings.mount_points ? *settings.mount_points : read_mount_points();
    TagsByPathKey tags;
    {
        TagLookupState& state = lookup_state();
        std::lock_guard lock(state.mutex);
        if (state.running >= max_tag_lookup_threads) return tags;
        ++state.running;
    }
    const auto deadline = std::chrono::steady_clock::now() + settings.wait;
    auto channel = std::make_shared<TagChannel>();
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const Entry& entry : entries) paths.push_back(entry.path);
    auto work = std::make_shared<LookupWork>(
        LookupWork{std::move(paths), std::move(mount_points), std::move(source), channel, deadline});
    const TagLookupThreadStart& start = settings.start_thread ? settings.start_thread : start_named_thread;
    if (!start([work] { work->run(); })) {
        // The thread would have given the slot back; without one, nobody else will.
        give_back_slot();
        return tags;
    }
    std::unique_lock lock(channel->mutex);
    while (true) {
        while (!channel->pairs.empty()) {
            auto [key, names] = std::move(channel->pairs.front());
            channel->pairs.pop_front();
            tags.insert_or_assign(std::move(key), std::move(names));
        }
        if (channel->sender_done) break;
        if (!channel->ready.wait_until(lock, deadline,
                                       [&] { return !channel->pairs.empty() || channel->sender_done; })) {
            break;
        }
    }
    channel->receiver_gone = true;
    return tags;
}

} // namespace vorna::core
