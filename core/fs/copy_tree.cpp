#include "core/fs/copy_tree.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "core/fs/c_path.h"
#include "core/fs/read_dir.h"
#include "core/fs/rename.h"
#include "core/fs/work_folder.h"
#include "core/fs/xattrs.h"

namespace vorna::core {

namespace {

FsResult<void> copy_bytes(const std::string& source, const std::string& target, mode_t mode) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return last_os_fail();
    UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!out.valid()) return last_os_fail();
    if (::fchmod(out.get(), mode) != 0) return last_os_fail();
    for (;;) {
        const ssize_t sent = ::sendfile(out.get(), in.get(), nullptr, 1 << 30);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return last_os_fail();
        }
        if (sent == 0) return {};
    }
}

// Attributes on a file whose mode may forbid writing them: the owner's write
// bit is lent for the duration and taken back afterwards.
FsResult<void> copy_file_xattrs(const std::string& source, const std::string& staged) {
    auto list = read_user_xattrs(source);
    if (!list) return std::unexpected(list.error());
    if (list->empty()) return {};
    struct stat st{};
    if (::lstat(staged.c_str(), &st) != 0) return last_os_fail();
    const mode_t mode = st.st_mode & 07777;
    const bool lend_write = (mode & 0200) == 0;
    if (lend_write && ::chmod(staged.c_str(), mode | 0200) != 0) return last_os_fail();
    FsResult<void> result;
    for (const auto& [name, value] : *list) {
        result = set_xattr(staged, name, value);
        if (!result) break;
    }
    if (lend_write && ::chmod(staged.c_str(), mode) != 0) return last_os_fail();
    return result;
}

// One private staging folder for a whole copy, beside its top target: every
// file is written there and renamed out to its place. A folder per file
// would cost a directory inode made and freed for each file, and on ext4 the
// allocations that follow many fresh frees scan past them one by one.
class Stager {
public:
    Stager(const CoreOs& os, std::string parent) : os_(os), parent_(std::move(parent)) {}
    Stager(const Stager&) = delete;
    Stager& operator=(const Stager&) = delete;
    // The staging folder holds nothing once every file has left it.
    ~Stager() {
        if (staging_) ::rmdir(staging_->c_str());
    }

    FsResult<void> copy_file(const std::string& source, const std::string& target, mode_t mode) {
        if (!staging_) {
            auto made = create_work_dir(parent_);
            if (!made) return std::unexpected(made.error());
            staging_ = std::move(*made);
            staged_ = join_child(*staging_, "data");
        }
        FsResult<void> result = copy_bytes(source, staged_, mode & 07777);
        if (result) result = copy_file_xattrs(source, staged_);
        if (result) result = rename_path_no_replace(os_, staged_, target);
        if (!result) ::unlink(staged_.c_str());
        return result;
    }

private:
    const CoreOs& os_;
    std::string parent_;
    std::optional<std::string> staging_;
    std::string staged_;
};

FsResult<void> copy_below(Stager& stager, const std::string& source, const std::string& target) {
    struct stat st{};
    if (::lstat(source.c_str(), &st) != 0) return last_os_fail();
    if (S_ISREG(st.st_mode)) return stager.copy_file(source, target, st.st_mode);
    if (!S_ISDIR(st.st_mode)) return message_fail(ErrorKind::Unsupported, fs_text::cannot_copy_kind);

    if (::mkdir(target.c_str(), 0777) != 0) return last_os_fail();
    auto names = read_dir_raw_names(source);
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) {
        auto copied = copy_below(stager, join_child(source, name), join_child(target, name));
        if (!copied) return copied;
    }
    // Only now: a read-only source folder must not block the copy of its children.
    return copy_folder_attributes(source, target);
}

} // namespace

FsResult<void> copy_folder_attributes(std::string_view source, std::string_view target) {
    auto list = read_user_xattrs(source);
    if (!list) return std::unexpected(list.error());
    for (const auto& [name, value] : *list) {
        auto set = set_xattr(target, name, value);
        if (!set) return set;
    }
    auto s = c_path(source);
    if (!s) return std::unexpected(s.error());
    auto t = c_path(target);
    if (!t) return std::unexpected(t.error());
    struct stat st{};
    if (::lstat(s->c_str(), &st) != 0) return last_os_fail();
    if (::chmod(t->c_str(), st.st_mode & 07777) != 0) return last_os_fail();
    return {};
}

FsResult<void> copy_tree(const CoreOs& os, std::string_view source_text, std::string_view target_text) {
    auto source = c_path(source_text);
    if (!source) return std::unexpected(source.error());
    auto target = c_path(target_text);
    if (!target) return std::unexpected(target.error());
    const std::string parent(split_last_component(*target).first);
    Stager stager(os, parent.empty() ? "." : parent);
    return copy_below(stager, *source, *target);
}

} // namespace vorna::core
