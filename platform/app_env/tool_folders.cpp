#include "platform/app_env/tool_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "base/utf8.h"
#include "core/fs/plain_file_name.h"
#include "platform/app_env/data_folder.h"
#include "platform/core_os/linux_core_os.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using base::ErrorKind;
using base::OsError;
using base::UniqueFd;

namespace {

constexpr int subfolder_open_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::unexpected<FolderError> refuse(FolderError error) { return std::unexpected(std::move(error)); }

// A name that stays one component, as C text.
FolderResult<std::string> checked_name(std::string_view name) {
    if (auto plain = core::check_plain_file_name(name); !plain) return refuse(plain.error());
    auto c_text = name_to_c_text(name);
    if (!c_text) return refuse(c_text.error());
    return std::move(*c_text);
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    path += name;
    return path;
}

// fchmod, tried again while a signal interrupts it.
int change_mode(int fd, mode_t mode) {
    int result = 0;
    do {
        result = ::fchmod(fd, mode);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Owner write and search back on a folder made read-only, so its entries can
// be unlinked; everything else about its mode is kept.
void restore_owner_write(int folder_fd) {
    auto st = stat_of_fd(folder_fd);
    if (!st || (st->st_mode & S_IWUSR) != 0) return;
    (void)change_mode(folder_fd, (st->st_mode & 07477) | 0300);
}

std::optional<std::string> home_folder() {
    if (auto home = env_value("HOME")) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return std::nullopt;
    return std::string(found->pw_dir);
}

// The home folder and every folder above it: no link, owned by root or this
// user, and writable by no one else unless sticky.
bool home_chain_is_private(const fs::path& home) {
    const uid_t me = ::geteuid();
    fs::path at = home;
    while (true) {
        struct stat st{};
        if (::lstat(at.c_str(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode)) return false;
        if (st.st_uid != 0 && st.st_uid != me) return false;
        if ((st.st_mode & S_ISVTX) == 0 && (st.st_mode & 022) != 0) return false;
        if (at == at.root_path() || !at.has_parent_path()) return true;
        at = at.parent_path();
    }
}

// The process id in a "run-PID-NS" or "download-PID-NS" name.
std::optional<pid_t> left_by_process(std::string_view name) {
    for (std::string_view prefix : {"run-", "download-"}) {
        if (!name.starts_with(prefix)) continue;
        std::string_view rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return std::nullopt;
        const std::string_view digits = rest.substr(0, dash);
        const std::string_view stamp = rest.substr(dash + 1);
        auto all_digits = [](std::string_view text) {
            return text.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (!all_digits(digits) || !all_digits(stamp) || digits.size() > 9) return std::nullopt;
        return static_cast<pid_t>(std::stol(std::string(digits)));
    }
    return std::nullopt;
}

bool process_alive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

void remove_left_folder(int work_fd, const std::string& name) {
    struct stat before{};
    if (::fstatat(work_fd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(before.st_mode) || before.st_uid != ::geteuid()) return;
    UniqueFd parent(::fcntl(work_fd, F_DUPFD_CLOEXEC, 0));
    if (!parent) return;
    auto opened = open_subfolder_nofollow(name, std::move(parent));
    if (!opened) return;
    const core::FileIdentity seen{static_cast<std::uint64_t>(before.st_dev), static_cast<std::uint64_t>(before.st_ino)};
    if (opened->identity != seen) return;
    restore_owner_write(opened->fd.get());
    const EntryCheck same = [seen](std::uint64_t, const struct stat& now) {
        return S_ISDIR(now.st_mode) && static_cast<std::uint64_t>(now.st_dev) == seen.device &&
               static_cast<std::uint64_t>(now.st_ino) == seen.inode && now.st_uid == ::geteuid();
    };
    (void)safe_delete_at(work_fd, name.c_str(), 0, same);
}

} // namespace

FolderResult<SafeFolder> SafeFolder::open_base(const fs::path& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return refuse(OsError::last_os());
    auto fd = open_verified_dir(resolved, true);
    if (!fd) return refuse(fd.error());
    return SafeFolder{.path = resolved, .fd = std::move(*fd)};
}

FolderResult<SafeFolder> SafeFolder::open_child(const SafeFolder& parent, std::string_view name, bool create) {
    auto c_name = checked_name(name);
    if (!c_name) return refuse(c_name.error());
    if (create) {
        if (auto made = make_folder_at(parent.fd.get(), name); !made && made.error().error.code != EEXIST)
            return refuse(made.error());
    }
    UniqueFd child(::openat(parent.fd.get(), c_name->c_str(), subfolder_open_flags));
    if (!child) return refuse(OsError::last_os());
    std::string path = joined(parent.path, name);
    if (auto ok = check_folder_owner_mode(child.get(), path, true); !ok) return refuse(ok.error());
    return SafeFolder{.path = std::move(path), .fd = std::move(child)};
}

FolderResult<SafeFolder> SafeFolder::descend(SafeFolder parent, std::string_view name) {
    return open_child(parent, name, true);
}

FolderResult<void> make_folder_at(int folder_fd, std::string_view name) {
    auto c_name = checked_name(name);
    if (!c_name) return refuse(c_name.error());
    if (::mkdirat(folder_fd, c_name->c_str(), 0700) != 0) return refuse(OsError::last_os());
    return {};
}

FolderResult<void> rename_noreplace_at(int folder_fd, std::string_view from, std::string_view to) {
    auto c_from = checked_name(from);
    if (!c_from) return refuse(c_from.error());
    auto c_to = checked_name(to);
    if (!c_to) return refuse(c_to.error());
    if (::renameat2(folder_fd, c_from->c_str(), folder_fd, c_to->c_str(), RENAME_NOREPLACE) != 0)
        return refuse(OsError::last_os());
    return {};
}

core::FsResult<OwnedFolder> OwnedFolder::open(std::string path, UniqueFd parent, std::string name) {
    auto opened = open_subfolder_nofollow(std::move(name), std::move(parent));
    if (!opened) return std::unexpected(opened.error());
    return OwnedFolder(std::move(path), std::move(*opened));
}

core::FsResult<UniqueFd> OwnedFolder::create_file(std::string_view name) {
    auto c_name = name_to_c_text(name);
    if (!c_name) return std::unexpected(c_name.error());
    UniqueFd file(::openat(fd(), c_name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return core::last_os_fail();
    auto st = stat_of_fd(file.get());
    if (!st) return std::unexpected(st.error());
    created_.push_back(
        {std::move(*c_name), {static_cast<std::uint64_t>(st->st_dev), static_cast<std::uint64_t>(st->st_ino)}});
    return file;
}

void OwnedFolder::moved_to(UniqueFd parent, std::string name, std::string path) {
    folder_.parent = std::move(parent);
    folder_.name = std::move(name);
    path_ = std::move(path);
}

void OwnedFolder::remove(OwnedFolder folder) {
    restore_owner_write(folder.fd());
    for (const Created& file : folder.created_)
        (void)remove_created_entry(folder.fd(), file.name.c_str(), file.identity, S_IFREG);
    (void)remove_created_entry(folder.folder_.parent.get(), folder.folder_.name.c_str(), folder.folder_.identity,
                               S_IFDIR);
}

std::optional<ToolWorkFolder> ToolWorkFolder::open() {
    auto home = home_folder();
    if (!home || !home->starts_with('/')) return std::nullopt;
    char resolved[PATH_MAX];
    if (::realpath(home->c_str(), resolved) == nullptr) return std::nullopt;
    if (!home_chain_is_private(resolved)) return std::nullopt;
    const fs::path work = fs::path(resolved) / ".vorna-ffmpeg-run";
    if (::mkdir(work.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!check_private_work_dir(work)) return std::nullopt;
    // A process that died never removed its copies; once per process the
    // folders of such processes are cleared.
    static std::once_flag swept;
    std::call_once(swept, [&] { sweep_dead_run_folders(work); });
    return ToolWorkFolder{.path = work.string(), .prefix = ""};
}

core::FsResult<OwnedFolder> ToolWorkFolder::create_subfolder(std::string_view name) const {
    const std::string full_name = prefix + std::string(name);
    const std::string sub = joined(path, full_name);
    if (::mkdir(sub.c_str(), 0700) != 0) return core::last_os_fail();
    if (auto ok = check_private_work_dir(sub); !ok) return std::unexpected(ok.error());
    UniqueFd work(::openat(AT_FDCWD, path.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!work) return core::last_os_fail();
    const std::string last = fs::path(sub).filename().string();
    if (last.empty() || last == "." || last == ".." || !base::is_valid_utf8(last))
        return core::text_fail(ErrorKind::InvalidInput, core::text::folder_name_not_valid);
    if (auto c_name = name_to_c_text(last); !c_name) return std::unexpected(c_name.error());
    return OwnedFolder::open(sub, std::move(work), last);
}

std::string unique_name(std::string_view prefix) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // Nanoseconds since the epoch fit 64 bits until the year 2262.
    const std::uint64_t stamp = nanoseconds > 0 ? static_cast<std::uint64_t>(nanoseconds) : 0;
    return std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(stamp);
}

void sweep_dead_run_folders(const fs::path& work_folder) {
    UniqueFd work(::open(work_folder.c_str(), subfolder_open_flags));
    if (!work) return;
    auto names = list_folder_names(work.get());
    if (!names) return;
    for (const std::string& name : *names) {
        const auto pid = left_by_process(name);
        if (!pid || process_alive(*pid)) continue;
        remove_left_folder(work.get(), name);
    }
}

std::expected<std::string, core::FfmpegInstallState> final_component_text(const std::filesystem::path& path) {
    using Code = core::FfmpegInstallState::Code;
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back(); // "a/b/" ends in b
    const std::string name = text == "/" ? std::string() : std::filesystem::path(text).filename().string();
    if (name.empty() || name == "." || name == ".." || !base::is_valid_utf8(name)) {
        return std::unexpected(
            core::FfmpegInstallState{.code = Code::placing_failed,
                                     .text = core::text_error(ErrorKind::InvalidInput, core::text::install_folder_not_valid).message,
                                     .reason = core::text_error(ErrorKind::InvalidInput, core::text::install_folder_not_valid)});
    }
    return name;
}

core::FfmpegInstallState install_state_from_io_error(const FolderError& error) {
    using Code = core::FfmpegInstallState::Code;
    if (error.shared) return {.code = Code::unsafe_folder, .text = error.shared->shown_path};
    return {.code = Code::placing_failed, .text = error.error.display_text(), .reason = error.error};
}

} // namespace vorna::platform
