// A stand-in for the app's main executable in the install tests: the
// install worker starts it as <installation>/bin/vorna. The file
// "probe-mode" beside it says what it does: "confirm" writes the worker's
// token into the marker (a new file in the worker's temporary folder, as the
// real program does), "exit" ends without confirming, "hang" waits until it
// is killed. A second word names the installation it belongs to. Each start appends one line to the file
// VORNA_PROBE_LOG names: "<name> <mode> marker=<0|1> wait=<pid or -> pid=<its own>".
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool write_new(const std::string& path, const std::string& text, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

} // namespace

int main() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 3;
    std::string folder(self, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/'));
    std::string mode = "confirm", name = "?";
    std::ifstream(folder + "/probe-mode") >> mode >> name;

    const std::string marker = env("VORNA_UPDATE_MARKER"), token = env("VORNA_UPDATE_TOKEN");
    const std::string wait = env("VORNA_UPDATE_WAIT_PID");
    if (const std::string log = env("VORNA_PROBE_LOG"); !log.empty())
        write_new(log, name + " " + mode + " marker=" + (marker.empty() ? "0" : "1") +
                           " wait=" + (wait.empty() ? "-" : wait) + " pid=" + std::to_string(::getpid()) + "\n",
                  O_APPEND);
    if (mode == "hang")
        for (;;) ::pause();
    // Where the program itself would write it, or not at all: the worker's
    // folder "vorna-update-..." in the temporary folder.
    if (mode == "confirm" && !marker.empty()) {
        const std::string temp = env("TMPDIR").empty() ? "/tmp" : env("TMPDIR");
        char real_temp[4096] = {}, real_folder[4096] = {};
        const std::string folder = marker.substr(0, marker.rfind('/'));
        const std::string folder_name = folder.substr(folder.rfind('/') + 1);
        if (marker.substr(marker.rfind('/') + 1) != "restarted" || !folder_name.starts_with("vorna-update-") ||
            ::realpath(temp.c_str(), real_temp) == nullptr ||
            ::realpath(folder.substr(0, folder.rfind('/')).c_str(), real_folder) == nullptr ||
            std::string(real_temp) != real_folder)
            return 5;
        if (!write_new(marker, token, O_EXCL)) return 4;
    }
    return 0;
}
