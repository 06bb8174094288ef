#include "test_support/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "test_support/patience.h"

namespace vorna::testing {
namespace {

// Empties the folder open at dir_fd, then closes it. Entries are removed
// relative to the descriptor and folders are opened with O_NOFOLLOW, so a
// link is removed as a link and never walked into.
bool empty_folder_at(int dir_fd) {
    DIR* dir = fdopendir(dir_fd);
    if (dir == nullptr) {
        close(dir_fd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Make sure a read-only folder made by a test can be emptied.
            fchmodat(dirfd(dir), entry->d_name, 0700, 0);
            int child = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !empty_folder_at(child)) ok = false;
            if (unlinkat(dirfd(dir), entry->d_name, AT_REMOVEDIR) != 0) ok = false;
        } else if (unlinkat(dirfd(dir), entry->d_name, 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

} // namespace

bool remove_tree_no_follow(const std::filesystem::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return true;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    chmod(path.c_str(), 0700);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = empty_folder_at(fd);
    return rmdir(path.c_str()) == 0 && ok;
}

namespace {

std::filesystem::path default_temp_parent() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

} // namespace

TempFolder::TempFolder() : TempFolder(default_temp_parent()) {}

TempFolder::TempFolder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "vorna-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

std::unique_ptr<TempFolder> temp_folder_on_another_device(const std::filesystem::path& here) {
    struct stat shm {}, ours {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(here.c_str(), &ours) != 0 || shm.st_dev == ours.st_dev) return nullptr;
    return std::make_unique<TempFolder>("/dev/shm");
}

TempFolder::~TempFolder() { remove_tree_no_follow(path_); }

std::filesystem::path TempFolder::write_file(std::string_view relative, std::string_view content) const {
    auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return target;
}

std::filesystem::path TempFolder::make_folder(std::string_view relative) const {
    auto target = path_ / relative;
    std::filesystem::create_directories(target);
    return target;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string wait_for_file(const std::filesystem::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + event_patience;
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return read_file(path);
}

} // namespace vorna::testing
