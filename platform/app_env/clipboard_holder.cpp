#include "platform/app_env/clipboard_holder.h"

#include <dirent.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/probes/small_file.h"

namespace vorna::platform {

namespace {

std::mutex holder_mutex;
pid_t holder_group = 0;

// The clipboard tools still in the group. A group number can be taken again
// once all of its processes have gone, so only those tools are ended, never
// whatever else may carry the number by then.
std::vector<pid_t> tools_in_group(pid_t group) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        // A process may end between the listing and the read, whose error
        // then means only that it is gone.
        const std::optional<std::string> read = read_small_file(std::string("/proc/") + entry->d_name + "/stat");
        if (!read) continue;
        const std::string& stat = *read;
        // "pid (name) state ppid pgrp ...": the name may hold spaces and ")".
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string_view name = std::string_view(stat).substr(open + 1, close - open - 1);
        if (name != "xclip" && name != "xsel" && name != "wl-copy") continue;
        long parent = 0, pgrp = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) continue;
        if (pgrp == group) found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

void end_group(pid_t group) {
    if (group <= 0) return;
    // A holder that lost the clipboard has ended by itself already.
    for (const pid_t tool : tools_in_group(group)) (void)::kill(tool, SIGTERM);
}

} // namespace

void hold_clipboard_by(pid_t group) {
    std::lock_guard lock(holder_mutex);
    if (holder_group != group) end_group(holder_group);
    holder_group = group;
}

void end_clipboard_holder() {
    std::lock_guard lock(holder_mutex);
    end_group(holder_group);
    holder_group = 0;
}

} // namespace vorna::platform
