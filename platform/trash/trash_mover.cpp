#include "platform/trash/trash_mover.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/c_path.h"
#include "core/fs/rename.h"
#include "core/fs/write_all.h"
#include "core/path/path.h"
#include "platform/trash/permanent_delete.h"
#include "platform/trash/trash_browser.h"
#include "platform/trash/trash_folders.h"
#include "platform/trash/trash_info.h"

namespace vorna::platform {

namespace {

using core::FsError;
using core::FsResult;
using core::TrashError;

std::unexpected<TrashError> plain(FsError error) { return std::unexpected(TrashError::plain(std::move(error))); }
std::unexpected<TrashError> plain_errno() { return plain(FsError::last_os()); }

std::string candidate_name(std::string_view name, int n) {
    return n == 0 ? std::string(name) : std::string(name) + "." + std::to_string(n);
}

FsResult<core::FileIdentity> identity_at(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return core::last_os_fail();
    return core::FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Where the kernel says the item now lies, when that is still the item moved.
std::optional<std::string> verified_place(int files, const std::string& candidate, core::FileIdentity moved) {
    auto folder = trash_core_os().path_of_fd(files);
    if (!folder) return std::nullopt;
    std::string place = core::join_path(*folder, candidate);
    struct stat st {};
    if (::lstat(place.c_str(), &st) != 0) return std::nullopt;
    if (core::FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} != moved) {
        return std::nullopt;
    }
    auto inside = identity_at(files, candidate);
    if (!inside || *inside != moved) return std::nullopt;
    return place;
}

// Whether the canonical folder is a trash folder or lies in one; the home
// trash is compared as the links on its way resolve.
bool held_by_a_trash(const std::string& folder, const std::string& home_trash) {
    char resolved[PATH_MAX];
    const bool canonical = home_trash.find('\0') == std::string::npos && ::realpath(home_trash.c_str(), resolved) != nullptr;
    const auto volumes = [] { return removable_mount_points(); };
    return within_trash_folder(folder, home_trash, volumes) ||
           (canonical && within_trash_folder(folder, resolved, volumes));
}

} // namespace

FsResult<std::string> trash_canonical_path(std::string_view path) {
    const std::string_view name = core::path_file_name(path);
    const std::string_view last = core::path_last_component(path);
    if (name.empty() || last != name || name == "." || name == "..") {
        return core::text_fail(core::ErrorKind::InvalidInput, core::text::path_without_name);
    }
    std::string parent = core::path_parent(path).value_or("");
    if (parent.empty()) parent = ".";
    if (parent.find('\0') != std::string::npos) {
        return core::text_fail(core::ErrorKind::InvalidInput, core::text::path_has_nul);
    }
    char resolved[PATH_MAX];
    if (::realpath(parent.c_str(), resolved) == nullptr) return core::last_os_fail();
    // A name is bytes: the Trash's record holds them percent-encoded.
    return core::join_path(resolved, name);
}

TrashMover::TrashMover() : home_trash_(home_trash_dir()) {}

bool TrashMover::serves(std::string_view path) const {
    auto item = core::c_path(path);
    struct stat st {};
    if (!item || ::lstat(item->c_str(), &st) != 0) return true;
    // The home trash, or the nearest folder above it when it is not made yet.
    std::optional<std::string> folder = home_trash_;
    while (folder && !folder->empty()) {
        struct stat trash {};
        if (folder->find('\0') == std::string::npos && ::stat(folder->c_str(), &trash) == 0)
            return trash.st_dev == st.st_dev;
        std::optional<std::string> above = core::path_parent(*folder);
        if (above == folder) break;
        folder = std::move(above);
    }
    return true;
}

core::FsResult<void> TrashMover::delete_for_good(std::string_view path, std::string_view identity) const {
    return delete_item_permanently(path, identity);
}

core::TrashResult<core::TrashTicket> TrashMover::trash_as(std::string_view item_path, std::string_view origin_path) const {
    auto item = trash_canonical_path(item_path);
    if (!item) return plain(item.error());
    auto origin = trash_canonical_path(origin_path);
    if (!origin) return plain(origin.error());

    const std::string name(core::path_file_name(*item));
    if (name.find('\0') != std::string::npos) return plain(nul_in_path_error());
    const std::string parent_path = core::path_parent(*item).value_or("/");
    // An item a trash keeps would leave its info record behind, and a new
    // record would name the trash as the place to put it back.
    if (held_by_a_trash(parent_path, home_trash_))
        return plain(core::text_error(core::ErrorKind::Other, core::text::item_in_trash_folder));
    base::UniqueFd parent(::open(parent_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return plain_errno();
    if (auto exists = identity_at(parent.get(), name); !exists) return plain(exists.error());

    if (auto above = core::path_parent(home_trash_); above && !above->empty()) {
        if (auto made = make_missing_folders(*above); !made) return plain(made.error());
    }
    auto trash = open_or_create_trash_folder(AT_FDCWD, home_trash_, home_trash_);
    if (!trash) return plain(trash.error());
    auto files = open_or_create_trash_folder(trash->get(), "files", core::join_path(home_trash_, "files"));
    if (!files) return plain(files.error());
    auto info = open_or_create_trash_folder(trash->get(), "info", core::join_path(home_trash_, "info"));
    if (!info) return plain(info.error());

    const std::string display(core::path_file_name(*origin));
    const std::string record = trash_info_text(*origin, std::time(nullptr));

    for (int n = 0; n < trash_name_candidates; ++n) {
        const std::string candidate = candidate_name(display, n);
        const std::string info_name = candidate + std::string(trash_info_suffix);
        if (info_name.find('\0') != std::string::npos) return plain(nul_in_path_error());
        base::UniqueFd info_file(::openat(info->get(), info_name.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (info_file.get() < 0) {
            if (errno == EEXIST) continue;
            return plain_errno();
        }
        const auto drop_info = [&] { (void)::unlinkat(info->get(), info_name.c_str(), 0); };
        const FsResult<void> wrote = core::write_all(info_file.get(), record);
        if (!wrote || ::fsync(info_file.get()) != 0) {
            const FsError error = wrote ? FsError::last_os() : wrote.error();
            drop_info();
            return plain(error);
        }
        info_file.reset();
        auto moved = identity_at(parent.get(), name);
        if (!moved) {
            drop_info();
            return plain(moved.error());
        }
        if (auto renamed = core::renameat_no_replace(trash_core_os(), parent.get(), name, files->get(), candidate);
            !renamed) {
            drop_info();
            if (renamed.error().kind == core::ErrorKind::AlreadyExists) continue;
            if (renamed.error().kind == core::ErrorKind::CrossesDevices) {
                return plain(core::text_error(core::ErrorKind::CrossesDevices, core::text::trash_other_device));
            }
            return plain(renamed.error());
        }
        auto place = verified_place(files->get(), candidate, *moved);
        if (!place) {
            const std::string shown = base::utf8_lossy(core::join_path(core::join_path(home_trash_, "files"), candidate));
            return std::unexpected(TrashError{
                core::text_error(core::ErrorKind::Other, core::text::trashed_place_unconfirmed),
                core::TrashedWithoutRecord{shown, ""}});
        }
        return core::TrashTicket{*origin, std::move(*place)};
    }
    return plain(core::text_error(core::ErrorKind::Other, core::text::trash_too_many_same_names));
}

FsResult<void> TrashMover::put_back(const core::TrashTicket& ticket) const {
    // Tickets name the trash as the kernel resolved it.
    char resolved[PATH_MAX];
    const bool real = home_trash_.find('\0') == std::string::npos && ::realpath(home_trash_.c_str(), resolved) != nullptr;
    const std::optional<TrashDir> dir = home_trash_record_at(real ? std::string_view(resolved) : home_trash_);
    if (!dir) return core::text_fail(core::ErrorKind::Other, core::text::not_a_trash_item);
    TrashEntry entry;
    entry.path = ticket.trash_path;
    entry.original_path = ticket.original_path;
    return restore_trash_item(*dir, entry);
}

} // namespace vorna::platform
