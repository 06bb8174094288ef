#include "core/transfers/share_failure.h"

#include <cerrno>
#include <string>

#include "core/fs/desktop_bridge.h"
#include "core/text/bridge_share.h"
#include "core/text/text_ids.h"
#include "core/transfer/entry_publish.h"

namespace vorna::core {

namespace {

// Whether a mount's folder is gone from the bridge's listing (the listing
// asks the bridge's daemon, never the server); a bridge that no longer
// answers at all lists nothing.
bool mount_gone(const LocalFileSystem& fs, std::string_view root) {
    const std::size_t slash = root.rfind('/');
    return !fs.read_dir_names(root.substr(0, slash)).contains(std::string(root.substr(slash + 1)));
}

// The errors with which calls below a mount fail once it went away.
bool vanished_mount_error(const FsError& error) {
    if (error.kind == ErrorKind::NotFound) return true;
    switch (error.code) {
    case EIO:
    case ENOTCONN:
    case ENXIO:
    case ECONNRESET:
    case ECONNABORTED: return true;
    default: return false;
    }
}

bool disconnected(const LocalFileSystem& fs, std::string_view path) {
    const auto root = bridge_share_root(path);
    return root && mount_gone(fs, *root);
}

} // namespace

std::optional<LocalizedMessage> share_failure(const LocalFileSystem& fs, std::initializer_list<std::string_view> paths,
                                              const FsError& error) {
    if (error.code == ETIMEDOUT) return LocalizedMessage(text::share_stopped_answering);
    if (!vanished_mount_error(error)) return std::nullopt;
    for (const std::string_view path : paths) {
        if (disconnected(fs, path)) return LocalizedMessage(text::share_disconnected);
    }
    return std::nullopt;
}

std::optional<LocalizedMessage> folder_move_refused(const LocalFileSystem& fs, std::string_view folder,
                                                    std::string_view target, const FsError& error) {
    // Only the WebDAV daemon reports a refused move so: elsewhere (SMB) the
    // same errors mean what they say.
    if (!folder_rename_refused(error) || !on_bridge_webdav_share(folder)) return std::nullopt;
    const auto root = bridge_share_root(folder);
    if (!root || bridge_share_root(target) != root || mount_gone(fs, *root)) return std::nullopt;
    return LocalizedMessage(text::share_cannot_move_folders);
}

} // namespace vorna::core
