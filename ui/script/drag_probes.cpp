#include "ui/script/drag_probes.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ui/script/script_access.h"

namespace vorna::ui {

std::expected<void, std::string> dispatch_script_input(kelv::AsyncApp& app, kelv::WindowId window,
                                                       const kelv::InputEvent& event) {
    return update_script_window(app, window, [&](kelv::Window& target, kelv::App&) { (void)target.dispatch_event(event); });
}

std::expected<bool, std::string> script_drag_active(kelv::AsyncApp& app, kelv::WindowId window) {
    return update_script_window(app, window, [](kelv::Window& target, kelv::App&) { return target.has_active_drag(); });
}

PathSnapshot snapshot_path(std::string_view path) {
    const std::string text(path);
    struct stat st{};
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

} // namespace vorna::ui
