#include "core/fs/replace_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/c_path.h"
#include "core/fs/write_all.h"

namespace vorna::core {

namespace {

constexpr int max_temporary_attempts = 100;
std::atomic<std::uint64_t> temporary_counter{0};

// The path's last component, as a temporary's name may carry it.
std::string temporary_stem(const std::filesystem::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || !base::is_valid_utf8(name)) return "data";
    return name;
}

std::filesystem::path beside(const std::filesystem::path& path, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(path.native()).parent_path();
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

constexpr int exclusive_flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;

FsResult<base::UniqueFd> create_own_temporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
    const std::string prefix = "." + temporary_stem(path) + "." + std::to_string(::getpid()) + ".";
    base::UniqueFd fd;
    for (int attempt = 0; !fd.valid(); ++attempt) {
        temporary = beside(path, prefix + std::to_string(temporary_counter.fetch_add(1)) + ".tmp");
        fd.reset(::open(temporary.c_str(), exclusive_flags, 0666));
        if (!fd.valid() && (errno != EEXIST || attempt + 1 >= max_temporary_attempts)) return last_os_fail();
    }
    return fd;
}

// The fixed name is this store's alone: what is there was left by a write
// that did not finish.
FsResult<base::UniqueFd> create_named_temporary(const std::filesystem::path& temporary) {
    base::UniqueFd fd(::open(temporary.c_str(), exclusive_flags, 0666));
    if (!fd.valid() && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        fd.reset(::open(temporary.c_str(), exclusive_flags, 0666));
    if (!fd.valid()) return last_os_fail();
    return fd;
}


} // namespace

FsResult<void> replace_file_via_temporary(const std::filesystem::path& path, std::string_view bytes,
                                          const Replacement& how) {
    // A NUL would end the name the system sees early: another file would be written.
    if (auto checked = c_path(path.native()); !checked) return std::unexpected(checked.error());
    if (auto checked = c_path(how.temporary_name); !checked) return std::unexpected(checked.error());
    std::filesystem::path temporary;
    FsResult<base::UniqueFd> fd;
    if (how.temporary_name.empty()) {
        fd = create_own_temporary(path, temporary);
    } else {
        temporary = beside(path, how.temporary_name);
        fd = create_named_temporary(temporary);
    }
    if (!fd) return std::unexpected(fd.error());
    FsResult<void> done = write_all(fd->get(), bytes);
    if (done && how.flush == Flush::yes) done = fsync_retrying(fd->get());
    if (done && ::close(fd->release()) != 0) done = last_os_fail();
    if (done && how.before_rename) how.before_rename();
    if (done && ::rename(temporary.c_str(), path.c_str()) != 0) done = last_os_fail();
    // A half-written temporary is useless and would sit beside the file for good.
    if (!done) ::unlink(temporary.c_str());
    if (done && how.sync_folder) {
        const std::filesystem::path folder = std::filesystem::path(path.native()).parent_path();
        sync_dir(folder.empty() ? "." : folder.native());
    }
    return done;
}

} // namespace vorna::core
