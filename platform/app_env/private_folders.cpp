#include "platform/app_env/private_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/utf8.h"
#include "core/fs/plain_file_name.h"
#include "core/store/data_folder.h"
#include "core/thumbnails/ensure_folder.h"
#include "platform/app_env/data_folder.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using base::ErrorKind;
using base::OsError;
using base::UniqueFd;

namespace {

constexpr int folder_open_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::unexpected<FolderError> fail(FolderError error) { return std::unexpected(std::move(error)); }
std::unexpected<FolderError> fail_errno(int code) { return std::unexpected(FolderError(OsError::os(code))); }
std::unexpected<FolderError> fail_text(ErrorKind kind, core::TextId row,
                                       std::vector<std::pair<std::string, std::string>> values = {}) {
    return std::unexpected(FolderError(core::text_error(kind, row, std::move(values))));
}
std::unexpected<FolderError> not_below_data() {
    return fail_text(ErrorKind::InvalidInput, core::text::folder_not_below_data);
}

// The components of a path below its root; "" components (doubled or trailing
// separators) are dropped.
std::vector<std::string> components_of(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at) parts.push_back(path.substr(at, end - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return parts;
}

bool is_ordinary_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// The components of path after those of base, when path is base or below it.
std::optional<std::vector<std::string>> components_below(const fs::path& path, const fs::path& base) {
    auto inner = components_of(path.string());
    auto outer = components_of(base.string());
    if (path.string().starts_with('/') != base.string().starts_with('/')) return std::nullopt;
    if (outer.size() > inner.size()) return std::nullopt;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        if (inner[i] != outer[i]) return std::nullopt;
    }
    return std::vector<std::string>(inner.begin() + static_cast<std::ptrdiff_t>(outer.size()), inner.end());
}

FolderResult<void> check_name(const std::string& name) {
    if (!base::is_valid_utf8(name)) {
        return fail(core::invalid_name_error(base::utf8_lossy(name)));
    }
    if (auto plain = core::check_plain_file_name(name); !plain) return fail(plain.error());
    return {};
}

FolderResult<struct stat> folder_status(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return fail_errno(errno);
    return st;
}

// The data folder this build uses (VORNA_DATA_DIR or the launcher folder).
std::optional<fs::path> own_data_folder() { return data_folder(); }

// Steps d of the strict level for a folder of the data path: ours, then
// narrowed when others may write to it, never when set-group-id is on.
FolderResult<void> check_or_narrow(int fd, const std::string& shown) {
    auto st = folder_status(fd);
    if (!st) return fail(st.error());
    if (st->st_uid != ::geteuid()) return fail(SharedFolder{.shown_path = shown, .strict = true});
    const mode_t bits = st->st_mode & 07777;
    if ((bits & 022) == 0) return check_folder_owner_mode(fd, shown, true);
    if ((bits & S_ISGID) != 0) return fail(SharedFolder{.shown_path = shown, .strict = true});
    const mode_t narrowed = bits & 05755;
    if (::fchmod(fd, narrowed) != 0) return fail_errno(errno);
    auto again = folder_status(fd);
    if (!again) return fail(again.error());
    const mode_t now = again->st_mode & 07777;
    if (now == narrowed) return check_folder_owner_mode(fd, shown, true);
    if (::fchmod(fd, now & narrowed) != 0) return fail_errno(errno);
    return fail_text(ErrorKind::Other, core::text::folder_permissions_narrowed, {{"path", std::string(shown)}});
}

FolderResult<UniqueFd> make_and_open(int parent_fd, const std::string& name, mode_t mode) {
    if (::mkdirat(parent_fd, name.c_str(), mode) != 0 && errno != EEXIST) return fail_errno(errno);
    UniqueFd child(::openat(parent_fd, name.c_str(), folder_open_flags));
    if (!child) return fail_errno(errno);
    return child;
}

} // namespace

OsError SharedFolder::error() const {
    return core::text_error(ErrorKind::PermissionDenied, core::text::folder_shared_with_others, {{"path", shown_path}});
}

FolderResult<void> check_folder_owner_mode(int folder_fd, std::string_view shown_path, bool strict) {
    auto st = folder_status(folder_fd);
    if (!st) return fail(st.error());
    const uid_t owner = st->st_uid;
    const uid_t me = ::geteuid();
    const bool others_write = (st->st_mode & 022) != 0;
    if (strict) {
        if (owner == me && !others_write) return {};
        return fail(SharedFolder{.shown_path = std::string(shown_path), .strict = true});
    }
    if (owner != 0 && owner != me) return fail(SharedFolder{.shown_path = std::string(shown_path), .strict = true});
    if (others_write && (st->st_mode & S_ISVTX) == 0) {
        return fail(SharedFolder{.shown_path = std::string(shown_path), .strict = false});
    }
    return {};
}

FolderResult<UniqueFd> open_verified_dir(const fs::path& path, bool strict_last) {
    const std::string text = path.string();
    std::vector<std::string> names;
    for (auto& name : components_of(text)) {
        if (!is_ordinary_name(name)) return fail_text(ErrorKind::InvalidInput, core::text::folder_not_real_path);
        if (name.find('\0') != std::string::npos) return fail_errno(EINVAL);
        names.push_back(std::move(name));
    }
    UniqueFd folder(::open("/", folder_open_flags));
    if (!folder) return fail_errno(errno);
    if (auto ok = check_folder_owner_mode(folder.get(), "/", names.empty() && strict_last); !ok) return fail(ok.error());
    std::string shown;
    for (std::size_t i = 0; i < names.size(); ++i) {
        UniqueFd child(::openat(folder.get(), names[i].c_str(), folder_open_flags));
        if (!child) return fail_errno(errno);
        folder = std::move(child);
        shown += "/" + names[i];
        const bool strict = strict_last && i + 1 == names.size();
        if (auto ok = check_folder_owner_mode(folder.get(), shown, strict); !ok) return fail(ok.error());
    }
    return folder;
}

FolderResult<void> secure_data_subfolder(const fs::path& path) {
    auto layout = data_layout();
    auto data = own_data_folder();
    if (!layout || !data) return not_below_data();
    auto rest = components_below(path, *data);
    if (!rest) return not_below_data();
    for (const auto& name : *rest) {
        if (!is_ordinary_name(name)) return not_below_data();
    }
    std::vector<std::string> names = layout->names;
    names.insert(names.end(), rest->begin(), rest->end());
    for (const auto& name : names) {
        if (auto ok = check_name(name); !ok) return ok;
    }

    // The deepest ancestor of the layout's root that exists; the folders above
    // the data folder that are missing are made too, and checked laxly.
    fs::path existing = layout->root.empty() ? fs::path(".") : layout->root;
    std::vector<std::string> missing;
    while (true) {
        struct stat st{};
        if (::lstat(existing.c_str(), &st) == 0) break;
        if (errno != ENOENT) return fail_errno(errno);
        const fs::path trimmed = existing.has_filename() ? existing : existing.parent_path();
        if (!trimmed.has_filename()) {
            return fail(core::invalid_name_error(base::utf8_lossy(existing.string())));
        }
        std::string name = trimmed.filename().string();
        if (auto ok = check_name(name); !ok) return ok;
        missing.push_back(std::move(name));
        existing = trimmed.has_parent_path() ? trimmed.parent_path() : fs::path(".");
    }
    char resolved[PATH_MAX];
    if (::realpath(existing.c_str(), resolved) == nullptr) return fail_errno(errno);
    auto opened = open_verified_dir(resolved, false);
    if (!opened) return fail(opened.error());
    UniqueFd folder = std::move(*opened);
    std::string shown = resolved;

    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        auto child = make_and_open(folder.get(), *it, 0700);
        if (!child) return fail(child.error());
        shown += (shown.ends_with('/') ? "" : "/") + *it;
        if (auto ok = check_folder_owner_mode(child->get(), shown, false); !ok) return ok;
        folder = std::move(*child);
    }
    for (const auto& name : names) {
        auto child = make_and_open(folder.get(), name, 0700);
        if (!child) return fail(child.error());
        shown += (shown.ends_with('/') ? "" : "/") + name;
        if (auto ok = check_or_narrow(child->get(), shown); !ok) return ok;
        folder = std::move(*child);
    }
    return {};
}

FolderResult<void> data_subfolder_fallback(const fs::path& path, const FolderError& error) {
    auto layout = data_layout();
    auto data = own_data_folder();
    if (!layout || !data) return fail(error);
    if (!error.shared || error.shared->strict) return fail(error);
    auto rest = components_below(path, *data);
    if (!rest) return fail(error);
    for (const auto& name : *rest) {
        if (!is_ordinary_name(name)) return fail(error);
    }

    std::vector<fs::path> to_check;
    if (!layout->names.empty()) {
        if (auto made = core::ensure_folder_plainly(layout->root.string()); !made) return fail(made.error());
        fs::path at = layout->root;
        for (const auto& name : layout->names) to_check.push_back(at /= name);
    } else {
        const fs::path root = layout->root;
        if (root.has_parent_path() && root.parent_path() != root) {
            if (auto made = core::ensure_folder_plainly(root.parent_path().string()); !made) return fail(made.error());
        }
        to_check.push_back(root);
    }
    fs::path at = to_check.back();
    for (const auto& name : *rest) to_check.push_back(at /= name);

    for (const auto& folder : to_check) {
        // New folders are private; existing ones are taken as they are when
        // they are real folders of this user.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno(errno);
        struct stat st{};
        if (::lstat(folder.c_str(), &st) != 0) return fail_errno(errno);
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return fail(error);
    }
    return {};
}

void install_data_folder_guard() {
    core::set_folder_guard([](std::string_view path) -> std::optional<core::FsResult<void>> {
        auto secured = secure_data_subfolder(fs::path(path));
        if (secured) return core::FsResult<void>{};
        if (secured.error().error.kind == ErrorKind::InvalidInput) return std::nullopt;
        auto fallback = data_subfolder_fallback(fs::path(path), secured.error());
        if (fallback) return core::FsResult<void>{};
        return core::FsResult<void>(std::unexpected(fallback.error().error));
    });
    auto data = data_folder();
    if (!data) return;
    (void)secure_data_subfolder(core::explorer_folder(*data));
    struct stat st{};
    const fs::path thumbs = *data / "thumbs";
    if (::stat(thumbs.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) (void)secure_data_subfolder(thumbs);
}

std::expected<void, OsError> check_private_work_dir(const fs::path& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(OsError::last_os());
    if (!S_ISDIR(st.st_mode)) {
        return std::unexpected(core::text_error(ErrorKind::PermissionDenied, core::text::work_folder_not_a_folder));
    }
    if ((st.st_mode & 07777) == 0700 && st.st_uid == ::geteuid()) return {};
    return std::unexpected(core::text_error(ErrorKind::PermissionDenied, core::text::work_folder_not_private));
}

std::expected<std::string, OsError> path_to_string(const fs::path& path) {
    const std::string& text = path.native();
    if (base::is_valid_utf8(text)) return text;
    return std::unexpected(core::invalid_name_error(base::utf8_lossy(text)));
}

FolderResult<void> make_private_folder(const fs::path& path) {
    if (path.has_parent_path() && path.parent_path() != path) {
        if (auto made = core::ensure_folder_plainly(path.parent_path().string()); !made) return fail(made.error());
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno(errno);
    // Opened without following a link and checked on the descriptor: a link or
    // a folder someone else planted under this name is refused as it is.
    UniqueFd folder(::open(path.c_str(), folder_open_flags));
    if (!folder) return fail_errno(errno);
    if (auto checked = check_folder_owner_mode(folder.get(), path.string(), true); !checked) return checked;
    // A folder of ours from before may still let others read or enter it.
    // Narrowed on the descriptor, so never through a link; a failure leaves
    // a folder that already passed the check.
    (void)::fchmod(folder.get(), 0700);
    return {};
}

FolderResult<fs::path> user_temp_folder() {
    fs::path folder = temp_folder() / ("vorna-" + std::to_string(::getuid()));
    if (auto made = make_private_folder(folder); !made) return fail(made.error());
    return folder;
}

FolderResult<fs::path> make_unique_private_folder(const fs::path& parent, std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return fail_errno(errno);
    // mkdtemp made it fresh, 0700; the check on the descriptor catches a
    // parent that is not what it seems.
    UniqueFd folder(::open(pattern.c_str(), folder_open_flags));
    if (!folder) return fail_errno(errno);
    if (auto checked = check_folder_owner_mode(folder.get(), pattern, true); !checked) return fail(checked.error());
    return fs::path(pattern);
}

} // namespace vorna::platform
