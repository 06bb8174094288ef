#include "platform/desktop/share_files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/private_folders.h"

namespace vorna::platform {

namespace {

constexpr std::string_view share_folder_prefix = "vorna-share";

// The share folders this run made; removed when the program ends, not
// earlier, since the mail program may read an attachment until then.
struct ShareFolders {
    std::mutex mutex;
    std::vector<std::filesystem::path> made;
};

// Never destroyed: the start-up sweep runs on a worker and may still be going
// when the program exits, after the destructors of statics ran.
ShareFolders& share_folders() {
    static ShareFolders& folders = *new ShareFolders;
    return folders;
}

} // namespace

ShareCheck share_check(std::span<const std::string> paths, core::UiLanguage language) {
    ShareCheck check;
    std::vector<std::string> seen;
    for (const std::string& path : paths) {
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
        seen.push_back(path);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            const core::TextId why =
                errno == ENOENT || errno == ENOTDIR ? core::text::item_not_found : core::text::item_unreadable;
            check.refusals.push_back({path, std::string(core::ui_text(language, why))});
            continue;
        }
        check.shareable.push_back({.path = path,
                                   .name = std::string(core::path_file_name(path)),
                                   .size = static_cast<std::uint64_t>(info.st_size),
                                   .is_folder = S_ISDIR(info.st_mode)});
    }
    return check;
}

std::expected<std::filesystem::path, base::OsError> make_share_folder() {
    // Made and recorded under one hold of the lock, so the start-up sweep of
    // an earlier run's folders never sees it unrecorded.
    ShareFolders& folders = share_folders();
    const std::lock_guard lock(folders.mutex);
    FolderResult<std::filesystem::path> made = make_unique_private_folder(temp_folder(), share_folder_prefix);
    if (!made) return std::unexpected(made.error().error);
    folders.made.push_back(*made);
    return std::move(*made);
}

void remove_share_folders() {
    ShareFolders& folders = share_folders();
    const std::lock_guard lock(folders.mutex);
    for (const std::filesystem::path& folder : folders.made) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored); // does not follow links
    }
    folders.made.clear();
}

void remove_stale_share_folders() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temp_folder(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(std::string(share_folder_prefix) + "-")) continue;
        struct stat info {};
        // Only our own private folders, never one another user put there.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        // A share made since start-up is this run's own, still being read.
        ShareFolders& folders = share_folders();
        const std::lock_guard lock(folders.mutex);
        if (std::ranges::find(folders.made, entry.path()) != folders.made.end()) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace vorna::platform
