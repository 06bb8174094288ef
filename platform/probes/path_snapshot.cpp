#include "platform/probes/path_snapshot.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace vorna::platform {

PathSnapshot snapshot_path(std::string_view path) {
    const std::string text(path);
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0) return {};
    PathSnapshot snapshot{.present = true,
                          .modified = PathTime{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)},
                          .size = static_cast<std::uint64_t>(st.st_size),
                          .is_folder = S_ISDIR(st.st_mode)};
    if (!snapshot.is_folder) {
        std::ifstream in(text, std::ios::binary);
        std::ostringstream bytes;
        if (in && (bytes << in.rdbuf())) snapshot.content = bytes.str();
    }
    return snapshot;
}

} // namespace vorna::platform
