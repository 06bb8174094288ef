// Where the program keeps its things: the per-user data folder (released and
// development builds apart), the launcher folders, the thumbnail cache, the
// installed tools and the program's own executables. Look-ups only: nothing
// here creates a folder, except the private fallback folder of the thumbnail
// cache in the shared temporary folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::platform {

// Whether the executable at this path, with this home folder (none when HOME
// is unset or empty), is the development build.
using DevBuildCheck =
    std::function<bool(const std::filesystem::path& executable, const std::optional<std::string>& home)>;

// Replaces core's `is_dev_build` as the check (tests do); only the first call
// counts, and only before anything asked for the data folder.
void set_dev_build_check(DevBuildCheck check);

// The development-build flag, computed once on first use and then fixed: true
// when the running executable's path cannot be found (the development data
// never touches a released install's), else core's `is_dev_build` of it.
bool development_build();

// An environment variable's value; none when it is unset. `nonempty_env`
// also treats the empty value as unset.
std::optional<std::string> env_value(const char* name);
std::optional<std::string> nonempty_env(const char* name);

// The path of the running executable (/proc/self/exe), when it can be read.
std::optional<std::filesystem::path> running_executable();

// The folders that lead from a root down to the data folder, made one by one
// below the root when the data folder is secured.
struct DataLayout {
    std::filesystem::path root;
    std::vector<std::string> names;
    bool operator==(const DataLayout&) const = default;
};

// VORNA_DATA_DIR when set and not empty, else the launcher folder of this
// build variant.
std::optional<std::filesystem::path> data_folder();

// The XDG folder a variable names when its value is absolute, else HOME
// joined with the fallback (".local/share", ".config"); none without either.
std::optional<std::filesystem::path> xdg_base_folder(const char* variable, std::string_view fallback);

// XDG_DATA_HOME (when absolute) or HOME/.local/share, joined with
// vorna/launcher or vorna-dev/launcher.
std::optional<std::filesystem::path> launcher_folder(bool development);

// The launcher folders of both variants, each after its parent.
std::vector<std::filesystem::path> all_launcher_folders();

std::optional<DataLayout> data_layout();

// The shared temporary folder: TMPDIR when it is an absolute path, else /tmp.
std::filesystem::path temp_folder();

// data folder/thumbs; without a data folder, thumbs in this user's private
// folder in the shared temporary folder; none when that folder is refused.
std::optional<std::filesystem::path> thumbs_folder();

// base/content-search/<name>-<version>/x64.
std::filesystem::path tool_install_dir(const std::filesystem::path& base, std::string_view name,
                                       std::string_view version);

struct ToolLookup {
    std::string_view executable;              // "ffmpeg"
    const char* override_variable = nullptr;  // "VORNA_FFMPEG"
    std::string_view tool_folder;             // "ffmpeg"
    std::optional<std::filesystem::path> install_folder;
    bool override_names_executable = false;   // the variable names this very executable
};

// The first candidate that is a regular file (following links), made absolute
// against the current folder without resolving links.
std::optional<std::filesystem::path> locate_tool_executable(const ToolLookup& lookup);

// The first folder of PATH holding a regular file of that name (links
// followed), with execute permission too when asked; none without PATH.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name, bool must_execute = false);

// A regular file of that name beside the running executable.
std::optional<std::filesystem::path> find_program_executable(std::string_view name);

// The root volume the scripted-run checks compare against.
std::filesystem::path filesystem_root();

} // namespace vorna::platform
