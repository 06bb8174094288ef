#include "platform/desktop/primary_selection.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "base/utf8.h"
#include "core/naming/white_space.h"
#include "platform/app_env/clipboard_text.h"

namespace vorna::platform {

namespace {

constexpr auto selection_tool_time_limit = std::chrono::milliseconds(400);
constexpr std::size_t selection_read_limit = 65'536;

std::vector<std::vector<std::string>> selection_tools() {
    std::vector<std::string> wayland = {"wl-paste", "--primary", "--no-newline"};
    std::vector<std::string> xclip = {"xclip", "-o", "-selection", "primary"};
    std::vector<std::string> xsel = {"xsel", "--output", "--primary"};
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display && *display) return {wayland, xclip, xsel};
    return {xclip, xsel, wayland};
}

} // namespace

std::optional<std::string> primary_selection_text() {
    for (const auto& tool : selection_tools()) {
        // A longer selection is cut: what follows is not read, and a tool
        // that insists on writing it fails or is killed at the limit.
        const auto run = run_clipboard_tool(tool, std::chrono::steady_clock::now() + selection_tool_time_limit,
                                            selection_read_limit, ClipboardOverflow::cut);
        if (!run || !WIFEXITED(run->wait_status) || WEXITSTATUS(run->wait_status) != 0) continue;
        std::string text = core::trim_white_space(base::utf8_lossy(run->output));
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

} // namespace vorna::platform
