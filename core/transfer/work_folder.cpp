#include "core/transfer/work_folder.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/fs/beneath_folder.h"
#include "core/fs/c_path.h"
#include "core/fs/rename.h"
#include "core/fs/work_folder.h"

namespace vorna::core {

namespace {

constexpr int max_name_attempts = 16;

FsResult<std::string> c_name(std::string_view name) { return c_path(name, text::path_has_nul); }

// A name for an item inside the work folder: one or more plain components
// joined by '/', so that nothing made through it can land outside ("..",
// "/", an absolute path and empty components are refused).
FsResult<std::string> c_inside_name(std::string_view name) {
    auto c = c_name(name);
    if (!c) return c;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return text_fail(ErrorKind::InvalidInput, text::unusable_name);
        if (end == std::string_view::npos) return c;
        start = end + 1;
    }
}

FsResult<base::UniqueFd> duplicate(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return last_os_fail();
    return base::UniqueFd(copy);
}

// Identity of the item at a path, following a final link or not.
std::optional<FileIdentity> identity_at_path(const std::string& path, bool follow) {
    struct stat st{};
    const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool has_identity(const std::string& path, bool follow, FileIdentity expected) {
    if (path.find('\0') != std::string::npos) return false;
    const auto found = identity_at_path(path, follow);
    return found && *found == expected;
}

std::optional<FileIdentity> identity_of_child(const CoreOs& os, int dir, const char* name) {
    auto found = os.kind_at(dir, name);
    if (!found) return std::nullopt;
    return found->second;
}

FsResult<void> check_publish_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return text_fail(ErrorKind::InvalidInput, text::unusable_name);
    return {};
}

// Removes the just-made work folder, only while its name still leads to it.
void reject_new_work_folder(const CoreOs& os, int target, const std::string& name, FileIdentity identity) {
    act_if_identity_matches([&](int dir, const char* n) { return os.kind_at(dir, n); },
                            [&](int dir, const char* n) { return os.unlink_at(dir, n, true); }, target,
                            name.c_str(), identity);
}

FsResult<void> check_new_work_folder_empty(const CoreOs& os, int work) {
    auto entries = os.list_fd(work);
    if (!entries) return std::unexpected(entries.error());
    if (!entries->empty()) return text_fail(ErrorKind::Other, text::work_folder_changed);
    return {};
}

} // namespace

FsError published_location_unconfirmed(std::string_view name) {
    return text_error(ErrorKind::Other, text::created_but_destination_moved, {{"name", std::string(name)}});
}

// ---- CreatedItems

void CreatedItems::record(std::string name, CreatedKind kind, std::optional<FileIdentity> identity) {
    std::lock_guard lock(mutex_);
    items_.push_back({std::move(name), kind, identity});
}

void CreatedItems::forget(std::string_view name) {
    std::lock_guard lock(mutex_);
    std::erase_if(items_, [&](const CreatedItem& item) {
        const std::string_view n = item.name;
        return n == name || (n.size() > name.size() && n.starts_with(name) && n[name.size()] == '/');
    });
}

std::vector<CreatedItem> CreatedItems::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(items_, {});
}

std::vector<CreatedItem> CreatedItems::snapshot() const {
    std::lock_guard lock(mutex_);
    return items_;
}

// ---- Creation

FsResult<WorkFolder> WorkFolder::create(const CoreOs& os, base::UniqueFd target, std::string target_path,
                                        std::string_view wanted) {
    auto target_identity = os.identity_of_fd(target.get());
    if (!target_identity) return std::unexpected(target_identity.error());

    if (!wanted.empty() && !is_work_folder_name(wanted)) {
        return text_fail(ErrorKind::InvalidInput, text::no_work_folder);
    }
    std::string name;
    for (int attempt = 0;; ++attempt) {
        if (attempt == max_name_attempts) return text_fail(ErrorKind::Other, text::no_work_folder);
        name = wanted.empty() ? new_work_folder_name() : std::string(wanted);
        auto made = os.mkdir_at(target.get(), name.c_str(), 0700);
        if (made) break;
        if (made.error().kind != ErrorKind::AlreadyExists || !wanted.empty()) return std::unexpected(made.error());
    }

    // The folder is reached only through this descriptor from here on.
    auto work = os.open_at(target.get(), name.c_str(), OpenKind::Folder);
    if (!work) return std::unexpected(work.error());
    struct stat st{};
    if (::fstat(work->get(), &st) != 0) return last_os_fail();
    const FileIdentity work_identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};

    auto reject = [&](FsError error) -> FsResult<WorkFolder> {
        reject_new_work_folder(os, target.get(), name, work_identity);
        return fs_fail(std::move(error));
    };
    // Someone who could swap the folder in between (another owner, loose
    // permissions) must not get to plant items in it; file systems without
    // Unix ownership show whatever their mount options say and pass.
    const bool private_folder = st.st_uid == os.effective_uid() && (st.st_mode & 0777) == 0700;
    if (!private_folder && !os.fs_type(work->get()))
        return reject(text_error(ErrorKind::Other, text::work_folder_changed));
    if (auto empty = check_new_work_folder_empty(os, work->get()); !empty) return reject(empty.error());
    if (auto prepared = os.prepare_work_folder(target.get(), work->get()); !prepared)
        return reject(prepared.error());
    if (auto empty = check_new_work_folder_empty(os, work->get()); !empty) return reject(empty.error());

    return WorkFolder(os, std::move(target_path), std::move(name), work_identity, *target_identity,
                      std::move(target), std::move(*work));
}

FsResult<WorkFolder> WorkFolder::create_in(const DirHandle& target) {
    auto fd = duplicate(target.fd());
    if (!fd) return std::unexpected(fd.error());
    return create(target.os(), std::move(*fd), target.path());
}

// ---- Items inside

// Every item inside is reached through the folders above it, each opened
// beneath the work folder without following a link: a folder inside that is
// swapped for a link while the operation runs cannot lead a write outside.
FsResult<BeneathParent> WorkFolder::parent_of(std::string_view name) const {
    auto c = c_inside_name(name);
    if (!c) return std::unexpected(c.error());
    return open_parent_beneath(*os_, work_fd(), *c);
}

FsResult<void> WorkFolder::create_dir(std::string_view name) const {
    auto parent = parent_of(name);
    if (!parent) return std::unexpected(parent.error());
    if (auto made = os_->mkdir_at(parent->fd(), parent->leaf.c_str(), 0777); !made) return made;
    created_->record(std::string(name), CreatedKind::Folder,
                     identity_of_child(*os_, parent->fd(), parent->leaf.c_str()));
    return {};
}

FsResult<std::size_t> WorkFolder::create_dirs(std::string_view relative) const {
    auto whole = c_inside_name(relative);
    if (!whole) return std::unexpected(whole.error());
    auto file_in_the_way = [] { return text_fail(ErrorKind::AlreadyExists, text::file_in_the_way); };
    if (auto parent = open_parent_beneath(*os_, work_fd(), *whole)) {
        if (auto found = os_->kind_at(parent->fd(), parent->leaf.c_str())) {
            if (found->first == FsItemKind::Folder) return std::size_t{0};
            return file_in_the_way();
        }
    }

    // Down from the work folder, one folder at a time, each made or found
    // and then opened without following a link.
    std::size_t made_count = 0;
    base::UniqueFd current;
    for (std::size_t start = 0; start <= whole->size();) {
        const std::size_t end = std::min(whole->find('/', start), whole->size());
        const std::string name = whole->substr(start, end - start);
        const std::string prefix = whole->substr(0, end);
        const int folder = current.valid() ? current.get() : work_fd();
        if (auto made = os_->mkdir_at(folder, name.c_str(), 0777)) {
            created_->record(prefix, CreatedKind::Folder, identity_of_child(*os_, folder, name.c_str()));
            ++made_count;
        } else {
            if (made.error().kind != ErrorKind::AlreadyExists) return std::unexpected(made.error());
            auto existing = os_->kind_at(folder, name.c_str());
            if (!existing) return std::unexpected(existing.error());
            if (existing->first != FsItemKind::Folder) return file_in_the_way();
        }
        if (end == whole->size()) break;
        auto next = os_->open_at(folder, name.c_str(), OpenKind::FolderPathOnly);
        if (!next) return std::unexpected(next.error());
        current = std::move(*next);
        start = end + 1;
    }
    return made_count;
}

FsResult<base::UniqueFd> WorkFolder::create_file(std::string_view name) const {
    auto parent = parent_of(name);
    if (!parent) return std::unexpected(parent.error());
    auto fd = os_->open_at(parent->fd(), parent->leaf.c_str(), OpenKind::CreateFile);
    if (!fd) return fd;
    std::optional<FileIdentity> identity;
    if (auto read = os_->identity_of_fd(fd->get())) identity = *read;
    created_->record(std::string(name), CreatedKind::File, identity);
    return fd;
}

FsResult<base::UniqueFd> WorkFolder::open_file(std::string_view name) const {
    auto parent = parent_of(name);
    if (!parent) return std::unexpected(parent.error());
    return os_->open_at(parent->fd(), parent->leaf.c_str(), OpenKind::ReadFile);
}

bool WorkFolder::contains(std::string_view name) const {
    auto parent = parent_of(name);
    return parent && os_->kind_at(parent->fd(), parent->leaf.c_str()).has_value();
}

// ---- Paths for callers

FsResult<DirHandle> WorkFolder::dir_handle() const {
    auto fd = duplicate(work_fd());
    if (!fd) return std::unexpected(fd.error());
    return DirHandle::from_fd(*os_, std::move(*fd), join_child(target_path_, name_));
}

FsResult<std::string> WorkFolder::item_path(std::string_view name, FileIdentity expected) const {
    const std::string work_path = join_child(target_path_, name_);
    std::string path = join_child(work_path, name);
    if (has_identity(target_path_, true, target_identity_) && has_identity(work_path, false, work_identity_) &&
        has_identity(path, false, expected))
        return path;
    return text_fail(ErrorKind::Other, text::work_folder_unconfirmed);
}

FsResult<std::string> WorkFolder::locate_published(std::string_view name, FileIdentity item) const {
    std::vector<std::string> candidates{target_path_};
    if (auto current = os_->path_of_fd(target_fd())) candidates.push_back(std::move(*current));
    for (const std::string& folder : candidates) {
        std::string path = join_child(folder, name);
        if (has_identity(folder, true, target_identity_) && has_identity(path, false, item)) return path;
    }
    return fs_fail(published_location_unconfirmed(name));
}

// ---- Publishing

bool WorkFolder::name_taken(const std::set<std::string>& tried, const std::string& name) const {
    if (tried.contains(name)) return true;
    auto c = c_name(name);
    return c && os_->kind_at(target_fd(), c->c_str()).has_value();
}

FsResult<PublishedItem> WorkFolder::finish_publish(std::string_view source, std::string name,
                                                   FileIdentity item) const {
    created_->forget(source);
    // The item is in place: a path that cannot be confirmed is no failure of
    // the publication, only a missing detail for the caller.
    PublishedItem published{.name = std::move(name)};
    auto path = locate_published(published.name, item);
    if (path) published.path = std::move(*path);
    else published.unconfirmed_location = std::move(path.error());
    return published;
}

FsResult<PublishedItem> WorkFolder::publish_unique(std::string_view source, std::string_view wanted) const {
    if (auto checked = check_publish_name(wanted); !checked) return std::unexpected(checked.error());
    auto parent = parent_of(source);
    if (!parent) return std::unexpected(parent.error());
    auto item = os_->kind_at(parent->fd(), parent->leaf.c_str());
    if (!item) return std::unexpected(item.error());

    const std::string wanted_name(wanted);
    std::set<std::string> tried;
    for (;;) {
        std::string candidate = wanted_name;
        for (std::uint64_t n = 2; name_taken(tried, candidate); ++n) candidate = numbered_name(wanted, n);
        if (!tried.insert(candidate).second) return text_fail(ErrorKind::Other, text::no_unique_name);
        auto renamed = renameat_no_replace(*os_, parent->fd(), parent->leaf, target_fd(), candidate);
        if (renamed) return finish_publish(source, std::move(candidate), item->second);
        // Someone took the name since it was checked: the next number.
        if (renamed.error().kind != ErrorKind::AlreadyExists) return std::unexpected(renamed.error());
    }
}

FsResult<PublishedItem> WorkFolder::publish_as(std::string_view source, std::string_view target_name) const {
    if (auto checked = check_publish_name(target_name); !checked) return std::unexpected(checked.error());
    auto parent = parent_of(source);
    if (!parent) return std::unexpected(parent.error());
    auto item = os_->kind_at(parent->fd(), parent->leaf.c_str());
    if (!item) return std::unexpected(item.error());
    const std::string name(target_name);
    if (auto renamed = renameat_no_replace(*os_, parent->fd(), parent->leaf, target_fd(), name); !renamed)
        return std::unexpected(renamed.error());
    return finish_publish(source, name, item->second);
}

// ---- The end

FsResult<std::pair<base::UniqueFd, std::string>>
WorkFolder::open_parent_checked(std::string_view relative, const std::map<std::string, FileIdentity>& expected) const {
    auto walked = walk_to_parent(*os_, work_fd(), relative, [&](std::string_view prefix, int fd) -> FsResult<void> {
        auto identity = os_->identity_of_fd(fd);
        if (!identity) return std::unexpected(identity.error());
        auto recorded = expected.find(std::string(prefix));
        if (recorded != expected.end() && recorded->second != *identity) return fs_fail(item_changed_error());
        return {};
    });
    if (!walked) return std::unexpected(walked.error());
    if (walked->opened.valid()) return std::pair{std::move(walked->opened), std::move(walked->leaf)};
    auto current = duplicate(work_fd());
    if (!current) return std::unexpected(current.error());
    return std::pair{std::move(*current), std::move(walked->leaf)};
}

void WorkFolder::remove() {
    std::vector<CreatedItem> items = created_->take();
    std::map<std::string, FileIdentity> expected;
    for (const CreatedItem& item : items)
        if (item.identity) expected.emplace(item.name, *item.identity);

    // A folder made read-only by whoever filled it would keep its children.
    for (const CreatedItem& item : items) {
        if (item.kind != CreatedKind::Folder) continue;
        auto parent = open_parent_checked(item.name, expected);
        if (!parent) continue;
        (void)os_->set_mode_verified(parent->first.get(), parent->second.c_str(), 0700, item.identity);
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto parent = open_parent_checked(it->name, expected);
        if (!parent) continue;
        auto found = os_->kind_at(parent->first.get(), parent->second.c_str());
        if (!found) continue;
        const bool is_folder = it->kind == CreatedKind::Folder;
        if ((found->first == FsItemKind::Folder) != is_folder) continue;
        if (it->identity && found->second != *it->identity) continue;
        (void)os_->unlink_at(parent->first.get(), parent->second.c_str(), is_folder);
    }
    reject_new_work_folder(*os_, target_fd(), name_, work_identity_);
}

WorkFolder::~WorkFolder() {
    if (work_fd_.valid() && target_fd_.valid()) remove();
}

namespace {

constexpr int deepest_removed_tree = 512;

// Empties an open folder, children first; true when all of it went.
bool remove_children(const CoreOs& os, int dir, int depth) {
    auto names = os.list_fd_names(dir);
    if (!names) return false;
    bool all = true;
    for (const std::string& name : *names) {
        auto kind = os.kind_at(dir, name.c_str());
        if (!kind) {
            all = all && is_not_found_error(kind.error());
            continue;
        }
        if (kind->first == FsItemKind::Folder) {
            // A copied read-only folder must let its children go.
            (void)os.set_mode_verified(dir, name.c_str(), 0700, kind->second);
            auto sub = os.open_at(dir, name.c_str(), OpenKind::Folder);
            auto opened = sub ? os.kind_at(sub->get(), ".") : FsResult<std::pair<FsItemKind, FileIdentity>>();
            if (!sub || !opened || opened->second != kind->second || depth >= deepest_removed_tree ||
                !remove_children(os, sub->get(), depth + 1) || !os.unlink_at(dir, name.c_str(), true)) {
                all = false;
            }
        } else if (!os.unlink_at(dir, name.c_str(), false)) {
            all = false;
        }
    }
    return all;
}

} // namespace

bool remove_work_folder_tree(const CoreOs& os, std::string_view folder, std::string_view stage_name,
                             const std::optional<std::string>& stage_id) {
    const std::string name(stage_name);
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
    auto parent = os.open_path_checked(std::string(folder));
    if (!parent) return false;
    auto kind = os.kind_at(parent->get(), name.c_str());
    if (!kind) return is_not_found_error(kind.error());
    if (kind->first != FsItemKind::Folder) return false;
    if (stage_id && *stage_id != identity_text(FileIdentity{kind->second.device, kind->second.inode}))
        return false;
    (void)os.set_mode_verified(parent->get(), name.c_str(), 0700, kind->second);
    auto work = os.open_at(parent->get(), name.c_str(), OpenKind::Folder);
    if (!work) return false;
    auto opened = os.kind_at(work->get(), ".");
    if (!opened || opened->second != kind->second) return false;
    if (!remove_children(os, work->get(), 0)) return false;
    return static_cast<bool>(os.unlink_at(parent->get(), name.c_str(), true));
}

} // namespace vorna::core
