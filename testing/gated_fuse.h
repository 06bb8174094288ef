// A read-only FUSE file system of one file, served by a thread of the test
// over the kernel's FUSE protocol (no library): the file's bytes before the
// gate are read at once, and any read reaching past it is held, unanswered,
// until the test opens the gate. A copy of the file therefore stops part-way
// inside the kernel for as long as the test wants, whatever its speed, and
// the test learns the moment it is held (wait_for_held_read). It mounts
// itself where it may, else through the setuid fusermount3; `failure` says
// why there is no mount otherwise.
//
//   GatedFuse source(temp / "remote", "big.bin", 24 << 20, 12 << 20);
//   ... start a copy of temp/remote/big.bin ...
//   ASSERT_TRUE(source.wait_for_held_read());
//   source.open_gate();
//
// Made with `holds_new_folders`, the mount is writable for one change only: a
// new folder in its root, whose creation is held as a read past the gate is,
// so a mkdir hangs in the kernel as on a stalled network mount
// (wait_for_held_folder), and the folder is made when the gate opens.
#pragma once

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <dirent.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_support/patience.h"

namespace vorna::testing {

class GatedFuse {
public:
    GatedFuse(std::filesystem::path mount_point, std::string file_name, std::uint64_t size, std::uint64_t gate,
              bool holds_new_folders = false)
        : mount_point_(std::move(mount_point)), file_name_(std::move(file_name)), size_(size), gate_(gate),
          holds_new_folders_(holds_new_folders) {
        std::filesystem::create_directories(mount_point_);
        fuse_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse_ < 0) {
            failure_ = std::string("/dev/fuse: ") + std::strerror(errno);
            return;
        }
        const std::string options = "fd=" + std::to_string(fuse_) + ",rootmode=40000,user_id=" +
                                    std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
        if (::mount("gated", mount_point_.c_str(), "fuse.gated",
                    MS_NOSUID | MS_NODEV | (holds_new_folders_ ? 0 : MS_RDONLY), options.c_str()) != 0) {
            // Without the right to mount (an unprivileged user, a container),
            // the setuid helper mounts for us and hands over the connection.
            const std::string direct_failure = std::strerror(errno);
            ::close(fuse_);
            fuse_ = mount_by_helper();
            if (fuse_ < 0) {
                failure_ = "mount: " + direct_failure + "; fusermount3: " + failure_;
                return;
            }
            by_helper_ = true;
        }
        mounted_ = true;
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        server_ = std::thread([this] { serve(); });
    }

    ~GatedFuse() {
        // Lifted first: the kernel then fails every request still held, so no
        // reader of the file is left waiting on this thread.
        if (mounted_ && by_helper_) {
            run_helper({"fusermount3", "-u", "-z", "--", mount_point_.string()}, -1);
        } else if (mounted_) {
            (void)::umount2(mount_point_.c_str(), MNT_DETACH);
        }
        if (server_.joinable()) {
            stopping_ = true;
            signal();
            server_.join();
        }
        if (wake_ >= 0) ::close(wake_);
        if (fuse_ >= 0) ::close(fuse_);
    }
    GatedFuse(const GatedFuse&) = delete;
    GatedFuse& operator=(const GatedFuse&) = delete;

    bool mounted() const { return mounted_; }

private:
    // Runs the helper with `comm` (or nothing) as its _FUSE_COMMFD; true when it ended well.
    static bool run_helper(const std::vector<std::string>& arguments, int comm) {
        // Made before the fork: the child of a process with threads only calls exec.
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            if (!std::string_view(*e).starts_with("_FUSE_COMMFD=")) environment.emplace_back(*e);
        }
        if (comm >= 0) environment.push_back("_FUSE_COMMFD=" + std::to_string(comm));
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The connection fusermount3 opened and mounted, passed back over a socket; -1 (and `failure_`) when not.
    int mount_by_helper() {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
            failure_ = std::strerror(errno);
            return -1;
        }
        const std::string options =
            std::string(holds_new_folders_ ? "rw" : "ro") + ",nosuid,nodev,fsname=gated,subtype=gated";
        const bool ran = run_helper({"fusermount3", "-o", options, "--", mount_point_.string()},
                                    pair[1]);
        ::close(pair[1]);
        int fd = -1;
        if (ran) {
            char byte = 0;
            iovec io{.iov_base = &byte, .iov_len = 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (::recvmsg(pair[0], &message, 0) > 0) {
                const cmsghdr* header = CMSG_FIRSTHDR(&message);
                if (header != nullptr && header->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            }
        }
        ::close(pair[0]);
        if (fd < 0) failure_ = ran ? "no connection came back" : "it failed";
        if (fd >= 0) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }

public:
    const std::string& failure() const { return failure_; }
    std::filesystem::path file() const { return mount_point_ / file_name_; }

    // The file's byte at an offset: derived from it, so any misplaced byte shows.
    static char byte_at(std::uint64_t offset) { return static_cast<char>((offset * 2654435761u) >> 13); }

    // Waits for the first read that reaches past the gate to be held.
    bool wait_for_held_read() {
        std::unique_lock lock(mutex_);
        return held_changed_.wait_for(lock, event_patience, [&] { return held_ever_; });
    }
    // Waits for the first new folder's creation to be held.
    bool wait_for_held_folder() {
        std::unique_lock lock(mutex_);
        return held_changed_.wait_for(lock, event_patience, [&] { return !held_folders_.empty(); });
    }
    // Answers the held reads and every later one.
    void open_gate() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        signal();
    }
    // Requests that would have changed the file system (all refused).
    int refused_changes() const {
        std::lock_guard lock(mutex_);
        return refused_changes_;
    }

private:
    static constexpr std::uint64_t root_node = FUSE_ROOT_ID;
    static constexpr std::uint64_t file_node = 2;

    static constexpr std::uint64_t first_folder_node = 3;

    struct HeldFolder {
        std::uint64_t unique = 0;
        std::string name;
    };

    struct HeldRead {
        std::uint64_t unique = 0;
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
    };

    void signal() const {
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

    void reply(std::uint64_t unique, int error, const void* body = nullptr, std::size_t size = 0) const {
        fuse_out_header header{};
        header.len = static_cast<std::uint32_t>(sizeof header + size);
        header.error = -error;
        header.unique = unique;
        std::vector<char> out(sizeof header + size);
        std::memcpy(out.data(), &header, sizeof header);
        if (size > 0) std::memcpy(out.data() + sizeof header, body, size);
        (void)!::write(fuse_, out.data(), out.size());
    }
    template <class T> void reply_with(std::uint64_t unique, const T& body) const {
        reply(unique, 0, &body, sizeof body);
    }

    fuse_attr attr_of(std::uint64_t node) const {
        fuse_attr attr{};
        attr.ino = node;
        attr.atime = attr.mtime = attr.ctime = 1700000000;
        attr.uid = ::getuid();
        attr.gid = ::getgid();
        attr.blksize = 4096;
        if (node == root_node || node >= first_folder_node) {
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
        } else {
            attr.mode = S_IFREG | 0644;
            attr.nlink = 1;
            attr.size = size_;
            attr.blocks = (size_ + 511) / 512;
        }
        return attr;
    }

    void answer_read(const HeldRead& read) const {
        const std::uint64_t end = std::min<std::uint64_t>(size_, read.offset + read.size);
        std::vector<char> data(read.offset < end ? end - read.offset : 0);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = byte_at(read.offset + i);
        reply(read.unique, 0, data.data(), data.size());
    }

    // Answered on the serving thread only, as every request is.
    void answer_folder(const HeldFolder& folder) {
        made_folders_.push_back(folder.name);
        fuse_entry_out out{};
        out.nodeid = first_folder_node + made_folders_.size() - 1;
        out.generation = 1;
        out.attr = attr_of(out.nodeid);
        reply_with(folder.unique, out);
    }

    void list_folder(std::uint64_t node, std::uint64_t unique, std::uint64_t offset, std::uint32_t room) const {
        std::vector<std::pair<std::uint64_t, std::string>> entries = {{node, "."}, {root_node, ".."}};
        if (node == root_node) {
            entries.emplace_back(file_node, file_name_);
            for (std::size_t i = 0; i < made_folders_.size(); ++i)
                entries.emplace_back(first_folder_node + i, made_folders_[i]);
        }
        std::vector<char> out;
        for (std::uint64_t i = offset; i < entries.size(); ++i) {
            const std::string& name = entries[i].second;
            const std::size_t length = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
            if (out.size() + length > room) break;
            std::vector<char> record(length, '\0');
            auto* dirent = reinterpret_cast<fuse_dirent*>(record.data());
            dirent->ino = entries[i].first;
            dirent->off = i + 1;
            dirent->namelen = static_cast<std::uint32_t>(name.size());
            dirent->type = entries[i].first == file_node ? DT_REG : DT_DIR;
            std::memcpy(record.data() + FUSE_NAME_OFFSET, name.data(), name.size());
            out.insert(out.end(), record.begin(), record.end());
        }
        reply(unique, 0, out.data(), out.size());
    }

    void handle(const fuse_in_header& in, const char* body) {
        switch (in.opcode) {
        case FUSE_INIT: {
            const auto* init = reinterpret_cast<const fuse_init_in*>(body);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = std::min<std::uint32_t>(init->minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init->max_readahead;
            out.flags = init->flags & FUSE_ASYNC_READ;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = 128 * 1024;
            out.time_gran = 1;
            reply_with(in.unique, out);
            return;
        }
        case FUSE_LOOKUP: {
            if (in.nodeid != root_node) return reply(in.unique, ENOENT);
            std::uint64_t node = 0;
            if (std::string(body) == file_name_) node = file_node;
            for (std::size_t i = 0; i < made_folders_.size(); ++i) {
                if (made_folders_[i] == body) node = first_folder_node + i;
            }
            if (node == 0) return reply(in.unique, ENOENT);
            fuse_entry_out out{};
            out.nodeid = node;
            out.generation = 1;
            out.entry_valid = out.attr_valid = node == file_node ? 3600 : 0;
            out.attr = attr_of(node);
            return reply_with(in.unique, out);
        }
        case FUSE_GETATTR: {
            fuse_attr_out out{};
            out.attr_valid = 3600;
            out.attr = attr_of(in.nodeid);
            return reply_with(in.unique, out);
        }
        case FUSE_OPENDIR:
        case FUSE_OPEN: {
            if (in.opcode == FUSE_OPEN &&
                (reinterpret_cast<const fuse_open_in*>(body)->flags & O_ACCMODE) != O_RDONLY) {
                std::lock_guard lock(mutex_);
                ++refused_changes_;
                return reply(in.unique, EROFS);
            }
            fuse_open_out out{};
            return reply_with(in.unique, out);
        }
        case FUSE_READDIR: {
            const auto* read = reinterpret_cast<const fuse_read_in*>(body);
            return list_folder(in.nodeid, in.unique, read->offset, read->size);
        }
        case FUSE_READ: {
            const auto* read = reinterpret_cast<const fuse_read_in*>(body);
            const HeldRead request{in.unique, read->offset, read->size};
            {
                std::lock_guard lock(mutex_);
                if (!open_ && request.offset + request.size > gate_ && request.offset < size_) {
                    held_.push_back(request);
                    held_ever_ = true;
                    held_changed_.notify_all();
                    return;
                }
            }
            return answer_read(request);
        }
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            out.st.bsize = out.st.frsize = 4096;
            out.st.namelen = 255;
            return reply_with(in.unique, out);
        }
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
        case FUSE_FSYNC:
        case FUSE_FSYNCDIR:
        case FUSE_ACCESS:
        case FUSE_DESTROY:
            return reply(in.unique, 0);
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            return; // never answered
        case FUSE_MKDIR:
            if (holds_new_folders_ && in.nodeid == root_node) {
                const HeldFolder folder{in.unique, std::string(body + sizeof(fuse_mkdir_in))};
                {
                    std::lock_guard lock(mutex_);
                    if (!open_) {
                        held_folders_.push_back(folder);
                        held_changed_.notify_all();
                        return;
                    }
                }
                return answer_folder(folder);
            }
            [[fallthrough]];
        case FUSE_SETATTR:
        case FUSE_MKNOD:
        case FUSE_UNLINK:
        case FUSE_RMDIR:
        case FUSE_RENAME:
        case FUSE_RENAME2:
        case FUSE_LINK:
        case FUSE_SYMLINK:
        case FUSE_CREATE:
        case FUSE_WRITE:
        case FUSE_SETXATTR:
        case FUSE_REMOVEXATTR:
        case FUSE_FALLOCATE: {
            std::lock_guard lock(mutex_);
            ++refused_changes_;
            return reply(in.unique, EROFS);
        }
        default:
            return reply(in.unique, ENOSYS);
        }
    }

    void serve() {
        std::vector<char> buffer(1 << 20 | 1 << 16);
        for (;;) {
            pollfd fds[2] = {{.fd = fuse_, .events = POLLIN, .revents = 0}, {.fd = wake_, .events = POLLIN, .revents = 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!::read(wake_, &count, sizeof count);
                if (stopping_) return;
                std::vector<HeldRead> released;
                std::vector<HeldFolder> folders;
                {
                    std::lock_guard lock(mutex_);
                    if (open_) {
                        released.swap(held_);
                        folders = held_folders_;
                        held_folders_.clear();
                    }
                }
                for (const HeldRead& read : released) answer_read(read);
                for (const HeldFolder& folder : folders) answer_folder(folder);
            }
            if (fds[0].revents & (POLLERR | POLLHUP)) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const ssize_t got = ::read(fuse_, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR || errno == ENOENT || errno == EAGAIN) continue;
                return; // ENODEV: the mount is gone
            }
            if (static_cast<std::size_t>(got) < sizeof(fuse_in_header)) continue;
            fuse_in_header in{};
            std::memcpy(&in, buffer.data(), sizeof in);
            buffer[static_cast<std::size_t>(got) < buffer.size() ? got : buffer.size() - 1] = '\0';
            handle(in, buffer.data() + sizeof in);
        }
    }

    std::filesystem::path mount_point_;
    std::string file_name_;
    std::uint64_t size_;
    std::uint64_t gate_;
    bool holds_new_folders_ = false;
    std::vector<std::string> made_folders_; // node first_folder_node + i
    int fuse_ = -1;
    int wake_ = -1;
    bool mounted_ = false;
    bool by_helper_ = false; // mounted by fusermount3, which lifts it too
    std::string failure_;
    std::thread server_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::condition_variable held_changed_;
    std::vector<HeldRead> held_;
    std::vector<HeldFolder> held_folders_;
    bool held_ever_ = false;
    bool open_ = false;
    int refused_changes_ = 0;
};

} // namespace vorna::testing
