#include "core/app/dev_build.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

bool names_dev_folder(const std::filesystem::path& component) {
    const std::string& text = component.native();
    return text.size() == 9 && ascii_lower(text) == "vorna-dev";
}

// Component-wise prefix test: /usr holds /usr/bin/x but not /usrlocal/x. An
// empty component (from a trailing "/") of the root does not count.
bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto at = path.begin();
    for (const auto& component : root) {
        if (component.empty()) continue;
        if (at == path.end() || *at != component) return false;
        ++at;
    }
    return true;
}

} // namespace

bool in_installed_location(const std::filesystem::path& executable, const std::optional<std::filesystem::path>& home) {
    static constexpr std::array<std::string_view, 5> roots{"/usr", "/opt", "/snap", "/var/lib/flatpak", "/nix/store"};
    for (std::string_view root : roots)
        if (starts_with_components(executable, std::filesystem::path(root))) return true;
    return home && starts_with_components(executable, *home / ".local");
}

bool is_dev_build(const std::filesystem::path& executable, const std::optional<std::filesystem::path>& home) {
    for (const auto& component : executable)
        if (names_dev_folder(component)) return true;
    return !in_installed_location(executable, home);
}

bool running_dev_build() {
    // A function-local static is initialised once, even when threads race.
    static const bool answer = [] {
        std::error_code error;
        const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error || executable.empty()) return true;
        std::optional<std::filesystem::path> home;
        if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0') home.emplace(value);
        return is_dev_build(executable, home);
    }();
    return answer;
}

} // namespace vorna::core
