#include "platform/app_env/data_folder.h"

#include "core/app/dev_build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/app_env/private_folders.h"

namespace vorna::platform {

namespace fs = std::filesystem;

namespace {

struct DevBuildState {
    std::mutex mutex;
    DevBuildCheck check;
    std::optional<bool> answer;
};

DevBuildState& dev_build_state() {
    static DevBuildState state;
    return state;
}

bool is_regular_file_following_links(const fs::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder_following_links(const fs::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last component of a path that ends in an ordinary name.
std::optional<std::string> ordinary_last_name(const fs::path& path) {
    if (!path.has_filename()) return std::nullopt;
    std::string name = path.filename().string();
    if (name == "." || name == "..") return std::nullopt;
    return name;
}

} // namespace

void set_dev_build_check(DevBuildCheck check) {
    auto& state = dev_build_state();
    std::lock_guard lock(state.mutex);
    if (!state.check && !state.answer) state.check = std::move(check);
}

bool development_build() {
    auto& state = dev_build_state();
    std::lock_guard lock(state.mutex);
    if (!state.answer) {
        const auto executable = running_executable();
        const std::optional<std::string> home = nonempty_env("HOME");
        if (!executable) {
            state.answer = true;
        } else if (state.check) {
            state.answer = state.check(*executable, home);
        } else {
            state.answer = core::is_dev_build(*executable, home ? std::optional<fs::path>(*home) : std::nullopt);
        }
    }
    return *state.answer;
}

std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> nonempty_env(const char* name) {
    auto value = env_value(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::optional<fs::path> running_executable() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return std::nullopt;
    return path;
}

std::optional<fs::path> data_folder() {
    // An empty VORNA_DATA_DIR would make every store relative to the current
    // folder; it counts as unset.
    if (auto chosen = nonempty_env("VORNA_DATA_DIR")) return fs::path(*chosen);
    return launcher_folder(development_build());
}

std::optional<fs::path> xdg_base_folder(const char* variable, std::string_view fallback) {
    // Relative XDG values are to be ignored, as if unset.
    if (auto xdg = nonempty_env(variable); xdg && xdg->starts_with('/')) return fs::path(*xdg);
    if (auto home = nonempty_env("HOME")) return fs::path(*home) / fallback;
    return std::nullopt;
}

std::optional<fs::path> launcher_folder(bool development) {
    auto base = xdg_base_folder("XDG_DATA_HOME", ".local/share");
    if (!base) return std::nullopt;
    return *base / (development ? "vorna-dev/launcher" : "vorna/launcher");
}

std::vector<fs::path> all_launcher_folders() {
    std::vector<fs::path> folders;
    for (const bool development : {false, true}) {
        auto folder = launcher_folder(development);
        if (!folder) continue;
        if (folder->has_parent_path()) folders.push_back(folder->parent_path());
        folders.push_back(*folder);
    }
    return folders;
}

std::optional<DataLayout> data_layout() {
    if (auto chosen = nonempty_env("VORNA_DATA_DIR")) return DataLayout{.root = *chosen, .names = {}};
    auto launcher = launcher_folder(development_build());
    if (!launcher || !launcher->has_parent_path()) return std::nullopt;
    const fs::path parent = launcher->parent_path();
    if (!parent.has_parent_path()) return std::nullopt;
    auto parent_name = ordinary_last_name(parent);
    auto launcher_name = ordinary_last_name(*launcher);
    if (!parent_name || !launcher_name) return std::nullopt;
    return DataLayout{.root = parent.parent_path(), .names = {*parent_name, *launcher_name}};
}

fs::path temp_folder() {
    if (auto tmp = nonempty_env("TMPDIR"); tmp && tmp->starts_with('/')) return *tmp;
    return "/tmp";
}

std::optional<fs::path> thumbs_folder() {
    if (auto data = data_folder()) return *data / "thumbs";
    // A fixed name in a shared temporary folder could be planted by another
    // user; the cache goes into this user's own checked folder there.
    auto own = user_temp_folder();
    if (!own) return std::nullopt;
    return *own / "thumbs";
}

fs::path tool_install_dir(const fs::path& base, std::string_view name, std::string_view version) {
    std::string folder(name);
    folder += '-';
    folder += version;
    return base / "content-search" / folder / "x64";
}

std::optional<fs::path> locate_tool_executable(const ToolLookup& lookup) {
    const fs::path exe(lookup.executable);
    std::vector<fs::path> candidates;
    if (lookup.override_variable != nullptr) {
        if (auto value = env_value(lookup.override_variable)) {
            const fs::path chosen(*value);
            if (is_folder_following_links(chosen)) {
                candidates.push_back(chosen / exe);
            } else if (lookup.override_names_executable) {
                candidates.push_back(chosen);
            } else if (chosen.has_parent_path()) {
                candidates.push_back(chosen.parent_path() / exe);
            }
        }
    }
    if (auto self = running_executable(); self && self->has_parent_path()) {
        const fs::path folder = self->parent_path();
        candidates.push_back(folder / "../Resources" / lookup.tool_folder / exe);
        candidates.push_back(folder / "../Resources" / exe);
        candidates.push_back(folder / lookup.tool_folder / exe);
        candidates.push_back(folder / exe);
    }
    if (lookup.install_folder && !lookup.install_folder->empty()) candidates.push_back(*lookup.install_folder / exe);

    for (const auto& candidate : candidates) {
        if (!is_regular_file_following_links(candidate)) continue;
        std::error_code error;
        auto absolute = fs::absolute(candidate, error);
        if (error) return std::nullopt;
        return absolute;
    }
    return std::nullopt;
}

std::optional<fs::path> find_on_search_path(std::string_view name, bool must_execute) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view folders(path);
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const auto folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty()) continue;
        fs::path candidate = fs::path(folder) / name;
        if (!is_regular_file_following_links(candidate)) continue;
        if (must_execute && ::access(candidate.c_str(), X_OK) != 0) continue;
        return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> find_program_executable(std::string_view name) {
    auto self = running_executable();
    if (!self || !self->has_parent_path()) return std::nullopt;
    fs::path candidate = self->parent_path() / name;
    if (!is_regular_file_following_links(candidate)) return std::nullopt;
    return candidate;
}

fs::path filesystem_root() { return "/"; }

} // namespace vorna::platform
