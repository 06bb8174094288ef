// Folders the tool install and the run copies write programs into. Each one is
// opened by descriptor without following links and checked for owner and
// mode; files are created exclusively, and an entry is removed only while it is
// still the very file or folder this run created.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "core/update/component_states.h"
#include "platform/app_env/private_folders.h"
#include "platform/core_os/safe_delete.h"

namespace vorna::platform {

// A folder checked on the way down from a base folder: ours, and writable by
// no one else.
struct SafeFolder {
    std::string path;
    base::UniqueFd fd;

    // The real path of the folder, every folder on the way checked and the
    // folder itself strictly.
    static FolderResult<SafeFolder> open_base(const std::filesystem::path& path);
    // The named child (made 0700 first when asked), strictly checked.
    static FolderResult<SafeFolder> open_child(const SafeFolder& parent, std::string_view name, bool create);
    // open_child with create; the parent is closed either way.
    static FolderResult<SafeFolder> descend(SafeFolder parent, std::string_view name);
};

// mkdirat with mode 0700, of a plain name only.
FolderResult<void> make_folder_at(int folder_fd, std::string_view name);
// renameat2 without replacing an entry; both names plain.
FolderResult<void> rename_noreplace_at(int folder_fd, std::string_view from, std::string_view to);

// A folder this run made, which remembers the files it created in it.
// Dropping it closes its descriptors and removes nothing.
class OwnedFolder {
public:
    // The subfolder `name` of the parent, opened without following a link.
    static core::FsResult<OwnedFolder> open(std::string path, base::UniqueFd parent, std::string name);

    const std::string& path() const { return path_; }
    int fd() const { return folder_.fd.get(); }

    // A new file, mode 0600, never an existing entry or a link; recorded.
    core::FsResult<base::UniqueFd> create_file(std::string_view name);

    // After the folder itself was renamed into another folder: that folder's
    // descriptor, the new name and path. Its own descriptor, identity and
    // list of created files stay.
    void moved_to(base::UniqueFd parent, std::string name, std::string path);

    // Restores owner write and search when they are off, removes the recorded
    // files that are still the ones created, then the folder when it is still
    // this folder and empty. What cannot go stays; nothing is reported.
    static void remove(OwnedFolder folder);

private:
    struct Created {
        std::string name;
        core::FileIdentity identity;
    };
    OwnedFolder(std::string path, OpenedSubfolder folder) : path_(std::move(path)), folder_(std::move(folder)) {}

    std::string path_;
    OpenedSubfolder folder_;
    std::vector<Created> created_;
};

// The user's private work folder for downloads and run copies:
// ".vorna-ffmpeg-run" in the real home folder, mode exactly 0700.
struct ToolWorkFolder {
    std::string path;
    std::string prefix;

    // None when the home folder is unknown, not absolute, lies below a folder
    // others could change, or the work folder is not private. The first call
    // of a process also removes the run and download folders that processes
    // no longer alive left behind.
    static std::optional<ToolWorkFolder> open();

    // A new 0700 subfolder (an existing one is an error).
    core::FsResult<OwnedFolder> create_subfolder(std::string_view name) const;
};

// The install folder's last component as text: a normal component (not the
// root, "." or "..") in valid UTF-8, else a placing failure.
std::expected<std::string, core::FfmpegInstallState> final_component_text(const std::filesystem::path& path);
// What a failed folder step means for the install: a folder others could
// change names that folder; any other error is a placing failure with its text.
core::FfmpegInstallState install_state_from_io_error(const FolderError& error);

// prefix-PID-NANOSECONDS since the epoch.
std::string unique_name(std::string_view prefix);

// Removes the "run-PID-…" and "download-PID-…" folders of the work folder
// whose process is not alive: only folders of this user, reached without
// links, and only the entries below them. The live process's own stay.
void sweep_dead_run_folders(const std::filesystem::path& work_folder);

} // namespace vorna::platform
