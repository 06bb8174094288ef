#include "platform/desktop/name_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "base/utf8.h"
#include "core/entry/file_kind.h"
#include "core/entry/query_terms.h"
#include "core/naming/fold.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto snapshot_poll_interval = std::chrono::milliseconds(30);
constexpr std::array left_out_names = {"snap",         "target",       "AppData",     "Library",
                                       "__pycache__",  "node_modules", "$Recycle.Bin"};

struct WalkFolder {
    std::string path;
    int depth = 0;
};

// Opens a folder to list; below the roots a link is never followed, even
// when something swapped a folder for one since it was listed.
DIR* open_walk_folder(const WalkFolder& folder) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.depth > 0 ? O_NOFOLLOW : 0);
    const int fd = ::open(folder.path.c_str(), flags);
    if (fd < 0) return nullptr;
    DIR* listing = ::fdopendir(fd);
    if (!listing) ::close(fd);
    return listing;
}

} // namespace

std::vector<std::string> name_index_roots() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return {home};
}

bool is_name_left_out_of_index(std::string_view name) {
    return name.starts_with('.') || std::ranges::find(left_out_names, name) != left_out_names.end();
}

std::vector<NameRecord> NameIndex::collect(const std::vector<std::string>& roots) {
    std::vector<NameRecord> records;
    std::vector<WalkFolder> stack;
    for (const auto& root : roots) stack.push_back({root, 0});
    while (!stack.empty()) {
        const WalkFolder folder = std::move(stack.back());
        stack.pop_back();
        DIR* listing = open_walk_folder(folder);
        if (!listing) continue;
        const int folder_fd = ::dirfd(listing);
        // A read error ends this folder's listing; what came before is kept.
        while (const dirent* item = ::readdir(listing)) {
            if (records.size() >= name_index_record_limit) {
                ::closedir(listing);
                return records;
            }
            const std::string_view raw_name(item->d_name);
            if (raw_name == "." || raw_name == "..") continue;
            const std::string name = base::utf8_lossy(raw_name);
            if (is_name_left_out_of_index(name)) continue;
            bool is_folder = item->d_type == DT_DIR;
            if (item->d_type == DT_UNKNOWN) {
                struct stat metadata {};
                if (::fstatat(folder_fd, item->d_name, &metadata, AT_SYMLINK_NOFOLLOW) != 0) continue;
                is_folder = S_ISDIR(metadata.st_mode);
            }
            std::string path = core::join_path(folder.path, raw_name);
            if (is_folder && folder.depth < name_index_depth_limit) stack.push_back({path, folder.depth + 1});
            records.push_back({base::utf8_lossy(path), core::fold_text(name), is_folder});
        }
        ::closedir(listing);
    }
    return records;
}

void NameIndex::walk(const std::shared_ptr<NameIndex>& index, const std::vector<std::string>& roots) {
    auto records = std::make_shared<const std::vector<NameRecord>>(collect(roots));
    std::lock_guard lock(index->mutex_);
    index->snapshot_ = std::move(records);
    index->last_finished_ = Clock::now();
    index->walking_.store(false);
}

void NameIndex::refresh(const std::vector<std::string>& roots) {
    {
        std::lock_guard lock(mutex_);
        if (last_finished_ && Clock::now() - *last_finished_ <= name_index_refresh_interval) return;
    }
    if (walking_.exchange(true)) return;
    try {
        std::thread([index = shared_from_this(), roots] {
            base::set_thread_name("vorna-name-index");
            walk(index, roots);
        }).detach();
    } catch (const std::system_error&) {
        walking_.store(false);
    }
}

NameIndex::Snapshot NameIndex::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

std::vector<FileInfo> NameIndex::query(std::string_view text, std::size_t limit) {
    refresh(name_index_roots());
    const std::size_t cap = std::max(limit, name_index_least_results);
    const auto words = core::split_query_terms(text);
    std::vector<std::string> terms;
    std::vector<std::string> kinds;
    for (const auto& word : words) {
        if (!core::is_query_filter_token(word)) terms.push_back(core::fold_text(word));
        const std::string lowered = core::ascii_lower(word);
        if (lowered.starts_with("kind:") && lowered.size() > 5) kinds.push_back(lowered.substr(5));
    }
    if (terms.empty()) return {};

    Snapshot records;
    const auto waited_from = Clock::now();
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (snapshot_) {
                records = snapshot_;
                break;
            }
        }
        if (Clock::now() - waited_from > name_index_first_wait || !walking_.load()) return {};
        std::this_thread::sleep_for(snapshot_poll_interval);
    }

    std::vector<FileInfo> found;
    for (const auto& record : *records) {
        if (found.size() >= cap) break;
        const bool named = std::ranges::all_of(
            terms, [&](const std::string& term) { return record.folded_name.find(term) != std::string::npos; });
        if (!named) continue;
        const bool of_kind = std::ranges::all_of(kinds, [&](const std::string& kind) {
            return core::kind_matches(core::path_last_component(record.path), record.is_folder, kind);
        });
        if (!of_kind) continue;
        // An item gone since the walk gives nothing and does not count.
        if (auto info = file_info_of_path(record.path)) found.push_back(std::move(*info));
    }
    return found;
}

} // namespace vorna::platform
