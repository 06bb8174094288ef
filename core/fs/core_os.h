// The operating system as the core sees it: descriptor-relative file
// operations that never follow a symbolic link in the last component unless
// they say so. The platform layer implements this and hands it in; the core
// keeps it by reference and never owns it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/fs/fs_error.h"
#include "core/fs/item_kind.h"
#include "base/unique_fd.h"

namespace vorna::core {

// One child of a folder as read by stat_children.
struct ChildEntry {
    bool is_file = false; // regular files only
    std::uint64_t size = 0;
    bool modified_present = false;
    double modified = 0;
    std::string name; // invalid UTF-8 replaced by U+FFFD
    bool flag = false;
    FsItemKind kind = FsItemKind::Other;
};

// An open folder; the text is empty when the platform made it.
struct FolderHandle {
    std::string text;
    FileIdentity identity;
    base::UniqueFd fd;
};

// A folder entry's raw name with the kind its folder listing gives, where
// the file system gives one there (none: ask the entry itself).
struct ListedName {
    std::string name;
    std::optional<FsItemKind> kind;
};

struct LinkTarget {
    std::string target; // raw bytes of the link
};
using ChildOrLink = std::variant<FolderHandle, LinkTarget>;

enum class OpenKind : std::uint8_t {
    Folder = 0,         // read-only folder, no final link
    FolderPathOnly = 1, // path-only folder, no final link
    ReadFile = 2,       // read-only, non-blocking, no final link
    CreateFile = 3,     // new file, exclusive, no final link, mode 0666
};

class CoreOs {
public:
    virtual ~CoreOs() = default;

    virtual std::vector<std::string> empty_list() const = 0;
    virtual std::uint64_t zero() const = 0;
    virtual FsResult<FsItemKind> kind_of_fd(int fd) const = 0;
    virtual FsResult<FileIdentity> identity_of_fd(int fd) const = 0;
    // A folder at the path, not following a final link.
    virtual FsResult<base::UniqueFd> open_path(const std::string& path) const = 0;
    virtual FsResult<base::UniqueFd> open_dir_at(int dir, const std::string& name) const = 0;
    virtual FsResult<base::UniqueFd> open_file_at(int dir, const std::string& name) const = 0;
    virtual FsResult<std::string> read_link_at(int dir, const std::string& name) const = 0;
    // Raw names of a folder's entries without "." and "..", in the order the
    // file system gives them.
    virtual FsResult<std::vector<std::string>> list_fd(int fd) const = 0;
    // The same names with the kinds the listing itself tells.
    virtual FsResult<std::vector<ListedName>> list_fd_kinds(int fd) const = 0;
    virtual FsResult<EntryMetadata> stat_at(int dir, const std::string& name) const = 0;
    // Like open_path, but a final link is followed.
    virtual FsResult<base::UniqueFd> open_dir_path(const std::string& path) const = 0;
    virtual FsResult<std::string> path_of_fd(int fd) const = 0;
    virtual FsResult<std::vector<ChildEntry>> list_fd_entries(int fd) const = 0;
    virtual FsResult<FolderHandle> open_folder_handle(const std::string& path) const = 0;
    // A child folder opened path-only, or the target of a child link; any
    // other kind is NotADirectory.
    virtual FsResult<ChildOrLink> open_child_checked(int dir, const std::string& name) const = 0;
    // The identity of a child folder; none for a link; NotADirectory otherwise.
    virtual FsResult<std::optional<FileIdentity>> identity_at(int dir, const std::string& name) const = 0;
    // Turns a (path-only) handle into a listable descriptor; the handle is consumed.
    virtual FsResult<base::UniqueFd> dup_dir(FolderHandle handle) const = 0;
    // Vanished names are skipped; any other failure fails the whole call.
    virtual FsResult<std::vector<ChildEntry>> stat_children(int dir, const std::vector<std::string>& names) const = 0;
    virtual FsResult<std::vector<std::string>> list_fd_names(int fd) const = 0;
    // Bytes, then user attributes and permission bits; returns the source's
    // status as it was before it was read. Its times are the caller's to set
    // once the target is closed (`close_keeping_times`, core/fs/kept_attributes.h):
    // a share's FUSE bridge sends the bytes at the close and dates the file then.
    virtual FsResult<struct stat> copy_data(int source, int target) const = 0;
    virtual FsResult<void> copy_attributes(int source, int target) const = 0;
    virtual FsResult<bool> same_mode_and_xattrs(int a, int b) const = 0;
    virtual FsResult<bool> same_xattrs(int a, int b) const = 0;
    // A folder at the path, following links.
    virtual FsResult<base::UniqueFd> open_path_checked(const std::string& path) const = 0;
    virtual FsResult<base::UniqueFd> open_at(int dir, const char* name, OpenKind kind) const = 0;
    virtual FsResult<std::pair<FsItemKind, FileIdentity>> kind_at(int dir, const char* name) const = 0;
    virtual FsResult<void> mkdir_at(int dir, const char* name, std::uint32_t mode) const = 0;
    virtual FsResult<void> unlink_at(int dir, const char* name, bool remove_folder) const = 0;
    // chmod of a folder only while it is still the expected one.
    virtual FsResult<void> set_mode_verified(int dir, const char* name, std::uint32_t mode,
                                             std::optional<FileIdentity> expected) const = 0;
    // The earliest status-change time (seconds since the epoch) that a change
    // made from now on to an item of the folder's file system can carry;
    // none where its times may come from another clock (a server's).
    virtual std::optional<double> earliest_change_time(int dir) const = 0;
    // True when the descriptor's file system keeps no Unix permissions.
    virtual bool fs_type(int fd) const = 0;
    virtual std::uint32_t effective_uid() const = 0;
    virtual FsResult<void> prepare_work_folder(int parent, int work_folder) const = 0;

    // The kernel rename between two folders; with no_replace an existing
    // target is refused by the kernel itself. The error is the system's
    // unchanged, so the core can fall back where the flag is not supported.
    virtual FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                                     bool no_replace) const = 0;
};

} // namespace vorna::core
