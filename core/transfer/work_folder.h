// A private folder inside the folder that is to receive an operation's
// results. Items are built inside it under any names, invisible under their
// final names, and moved out by renames that never replace anything. When the
// owner drops it, whatever it created and did not move out is deleted, each
// deletion only after an identity check, so the end can only ever remove
// items that the work folder made itself.
//
// Everything works relative to the two open descriptors (target folder and
// work folder); the target path is used only to rebuild paths for callers, so
// a target folder renamed or replaced meanwhile cannot redirect an operation.
//
//   auto work = WorkFolder::create_in(folder_handle);          // or create(os, fd, path)
//   auto fd = work->create_file("data");                      // write the content
//   auto published = work->publish_unique("data", "Notes.txt"); // "Notes (2).txt" when taken
//   // dropping `work` removes what is left in it, then the work folder itself
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fs/beneath_folder.h"
#include "core/fs/core_os.h"
#include "core/fs/dir_handle.h"
#include "core/naming/numbered_name.h"

namespace vorna::core {

enum class CreatedKind : std::uint8_t { File = 0, Folder = 1 };

// One item the work folder made; the name is relative to the work folder,
// components joined by '/'.
struct CreatedItem {
    std::string name;
    CreatedKind kind = CreatedKind::File;
    std::optional<FileIdentity> identity; // none when it could not be read right after creation
};

// The created list, safe to use from several threads of one operation.
class CreatedItems {
public:
    void record(std::string name, CreatedKind kind, std::optional<FileIdentity> identity);
    // Drops every record that is the name or lies below it.
    void forget(std::string_view name);
    // The whole list, oldest first, leaving it empty.
    std::vector<CreatedItem> take();
    std::vector<CreatedItem> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<CreatedItem> items_;
};

// Where a published item ended up. The item is in the target folder under
// `name` whenever publishing succeeded; `path` is absent when the target
// folder was moved or replaced meanwhile so that the path could not be
// proved to lead to it (`unconfirmed_location` holds the reason).
struct PublishedItem {
    std::string name;
    std::optional<std::string> path;
    std::optional<FsError> unconfirmed_location;
};

// Runs remove only when look_up succeeds with exactly the expected identity;
// every error of either step is dropped.
template <class LookUp, class Remove>
void act_if_identity_matches(LookUp&& look_up, Remove&& remove, int folder, const char* name, FileIdentity expected) {
    auto found = look_up(folder, name);
    if (found && found->second == expected) (void)remove(folder, name);
}

class WorkFolder {
public:
    // Takes the target descriptor over (closed on failure). With a wanted name (a
    // work-folder name chosen beforehand, e.g. one a journal record already
    // names) the folder gets exactly that name or is not made.
    static FsResult<WorkFolder> create(const CoreOs& os, base::UniqueFd target, std::string target_path,
                                       std::string_view wanted = {});
    static FsResult<WorkFolder> create_in(const DirHandle& target);

    WorkFolder(WorkFolder&& other) noexcept = default;
    WorkFolder& operator=(WorkFolder&&) = delete;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder(); // removes what is left, see remove()

    // Names of items inside are plain names or relative paths of plain names
    // joined by '/'; "..", ".", empty parts and absolute paths are refused
    // with "사용할 수 없는 이름입니다." before anything is made. An item is
    // reached through the folders above it without following a link, so a
    // link put in place of one of them fails the call.
    FsResult<void> create_dir(std::string_view name) const;
    // Makes every missing folder of a '/'-separated path; returns how many it made.
    FsResult<std::size_t> create_dirs(std::string_view relative) const;
    // A new file, created exclusively; write-only, owned by the caller.
    FsResult<base::UniqueFd> create_file(std::string_view name) const;
    FsResult<base::UniqueFd> open_file(std::string_view name) const;
    bool contains(std::string_view name) const;

    FsResult<DirHandle> dir_handle() const;
    // The path of an item inside the work folder, after proving that the
    // target path, the work path and the item path still lead to the
    // identities recorded; for handing items to path-based code.
    FsResult<std::string> item_path(std::string_view name, FileIdentity expected) const;

    // Moves an item out under the wanted name, or the first free numbered
    // variant of it ("a (2).txt").
    FsResult<PublishedItem> publish_unique(std::string_view source, std::string_view wanted) const;
    // Moves an item out under exactly this name; an existing one is AlreadyExists.
    FsResult<PublishedItem> publish_as(std::string_view source, std::string_view target_name) const;
    // The path of a published item, proved by identity through the stored
    // target path or the target descriptor's current path.
    FsResult<std::string> locate_published(std::string_view name, FileIdentity item) const;
    // The folder that holds a created item, each step checked against the
    // expected identities; returns its descriptor and the leaf name.
    FsResult<std::pair<base::UniqueFd, std::string>>
    open_parent_checked(std::string_view relative, const std::map<std::string, FileIdentity>& expected) const;

    const CoreOs& os() const { return *os_; }
    const std::string& target_path() const { return target_path_; }
    const std::string& name() const { return name_; }
    FileIdentity work_identity() const { return work_identity_; }
    FileIdentity target_identity() const { return target_identity_; }
    int target_fd() const { return target_fd_.get(); }
    int work_fd() const { return work_fd_.get(); }
    std::vector<CreatedItem> created() const { return created_->snapshot(); }

private:
    WorkFolder(const CoreOs& os, std::string target_path, std::string name, FileIdentity work_identity,
               FileIdentity target_identity, base::UniqueFd target, base::UniqueFd work)
        : target_path_(std::move(target_path)), os_(&os), name_(std::move(name)), work_identity_(work_identity),
          target_identity_(target_identity), created_(std::make_unique<CreatedItems>()),
          target_fd_(std::move(target)), work_fd_(std::move(work)) {}

    // The folder holding an item inside, reached without following links.
    FsResult<BeneathParent> parent_of(std::string_view name) const;
    FsResult<PublishedItem> finish_publish(std::string_view source, std::string name, FileIdentity item) const;
    bool name_taken(const std::set<std::string>& tried, const std::string& name) const;
    // The end: folders set to 0700 first, then every recorded item removed
    // children first while it is still the one recorded, then the work folder
    // itself when it is empty and still ours. Never reports anything.
    void remove();

    std::string target_path_;
    const CoreOs* os_;
    std::string name_;
    FileIdentity work_identity_;
    FileIdentity target_identity_;
    std::unique_ptr<CreatedItems> created_;
    base::UniqueFd target_fd_;
    base::UniqueFd work_fd_; // invalid only in a moved-from work folder
};

// Removes the work folder `stage_name` of `folder` with everything in it,
// nothing outside it (links are removed, never followed). With `stage_id`
// (the "device:inode" text taken when it was made) a folder of that name
// that is another one is left alone. True when it is gone.
bool remove_work_folder_tree(const CoreOs& os, std::string_view folder, std::string_view stage_name,
                             const std::optional<std::string>& stage_id);

// "결과 '{name}'은(는) 만들었지만 대상 폴더가 옮겨지거나 바뀌어 위치를 확인하지 못했습니다."
FsError published_location_unconfirmed(std::string_view name);

} // namespace vorna::core
