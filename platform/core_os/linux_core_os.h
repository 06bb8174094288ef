// CoreOs on Linux: statx, O_PATH, no-follow opens, renameat2 and the user
// extended attributes, all relative to open folder descriptors. It has no
// state; one instance serves every thread.
#pragma once

#include <sys/stat.h>

#include "core/fs/core_os.h"

namespace vorna::platform {

using core::ChildEntry;
using core::ChildOrLink;
using core::EntryMetadata;
using core::FileIdentity;
using core::FolderHandle;
using core::FsItemKind;
using core::FsResult;
using core::OpenKind;
using base::UniqueFd;

class LinuxCoreOs : public core::CoreOs {
public:
    std::vector<std::string> empty_list() const override { return {}; }
    std::uint64_t zero() const override { return 0; }
    FsResult<FsItemKind> kind_of_fd(int fd) const override;
    FsResult<FileIdentity> identity_of_fd(int fd) const override;
    FsResult<base::UniqueFd> open_path(const std::string& path) const override;
    FsResult<base::UniqueFd> open_dir_at(int dir, const std::string& name) const override;
    FsResult<base::UniqueFd> open_file_at(int dir, const std::string& name) const override;
    FsResult<std::string> read_link_at(int dir, const std::string& name) const override;
    FsResult<std::vector<std::string>> list_fd(int fd) const override;
    FsResult<std::vector<core::ListedName>> list_fd_kinds(int fd) const override;
    FsResult<EntryMetadata> stat_at(int dir, const std::string& name) const override;
    FsResult<base::UniqueFd> open_dir_path(const std::string& path) const override;
    FsResult<std::string> path_of_fd(int fd) const override;
    FsResult<std::vector<ChildEntry>> list_fd_entries(int fd) const override;
    FsResult<FolderHandle> open_folder_handle(const std::string& path) const override;
    FsResult<ChildOrLink> open_child_checked(int dir, const std::string& name) const override;
    FsResult<std::optional<FileIdentity>> identity_at(int dir, const std::string& name) const override;
    FsResult<base::UniqueFd> dup_dir(FolderHandle handle) const override;
    FsResult<std::vector<ChildEntry>> stat_children(int dir, const std::vector<std::string>& names) const override;
    FsResult<std::vector<std::string>> list_fd_names(int fd) const override { return list_fd(fd); }
    FsResult<struct stat> copy_data(int source, int target) const override;
    FsResult<void> copy_attributes(int source, int target) const override;
    FsResult<bool> same_mode_and_xattrs(int a, int b) const override;
    FsResult<bool> same_xattrs(int a, int b) const override;
    FsResult<base::UniqueFd> open_path_checked(const std::string& path) const override;
    FsResult<base::UniqueFd> open_at(int dir, const char* name, OpenKind kind) const override;
    FsResult<std::pair<FsItemKind, FileIdentity>> kind_at(int dir, const char* name) const override;
    FsResult<void> mkdir_at(int dir, const char* name, std::uint32_t mode) const override;
    FsResult<void> unlink_at(int dir, const char* name, bool remove_folder) const override;
    FsResult<void> set_mode_verified(int dir, const char* name, std::uint32_t mode,
                                     std::optional<FileIdentity> expected) const override;
    std::optional<double> earliest_change_time(int dir) const override;
    bool fs_type(int fd) const override;
    std::uint32_t effective_uid() const override;
    FsResult<void> prepare_work_folder(int, int) const override { return {}; }
    FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                             bool no_replace) const override;
};

// Metadata of an open descriptor itself: statx, or fstat where statx is missing.
FsResult<struct stat> stat_of_fd(int fd);

// The raw names of an open folder, rewound first; the caller's descriptor stays open.
FsResult<std::vector<std::string>> list_folder_names(int fd);

} // namespace vorna::platform
