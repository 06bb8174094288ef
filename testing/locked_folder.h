// A folder nobody may write into, the superuser included: immutable where
// the file system allows it, else without write permission.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace vorna::testing {

// Locks or unlocks the folder. False when neither way holds for this user
// (the superuser on a file system without the immutable flag).
inline bool lock_folder(const std::filesystem::path& folder, bool lock) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    if (done || ::geteuid() == 0) return done;
    std::filesystem::permissions(folder, lock ? std::filesystem::perms(0555) : std::filesystem::perms(0755));
    return true;
}

// Locks its folder while it lives, so that the temporary folder can still be
// removed after the test.
class LockedFolder {
public:
    explicit LockedFolder(std::filesystem::path folder) : folder_(std::move(folder)), locked_(lock_folder(folder_, true)) {}
    ~LockedFolder() {
        if (locked_) lock_folder(folder_, false);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    bool locked() const { return locked_; }

private:
    std::filesystem::path folder_;
    bool locked_;
};

} // namespace vorna::testing
