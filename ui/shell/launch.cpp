#include "ui/shell/launch.h"

#include <cstdlib>
#include <filesystem>

#include "base/utf8.h"
#include "core/settings/app_settings.h"
#include "platform/app_env/data_folder.h"

namespace vorna::ui {

namespace {

std::optional<std::string> utf8_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> parent_of(const std::string& path) {
    const std::filesystem::path p(path);
    std::filesystem::path parent = p.has_relative_path() ? p.parent_path() : std::filesystem::path{};
    // "/a/b/" names b: its parent is /a.
    if (!p.has_filename() && p.has_relative_path()) parent = parent.parent_path();
    if (parent.empty() || parent == p) return std::nullopt;
    return parent.string();
}

} // namespace

std::optional<LaunchRequest> launch_request_from_args(int argc, const char* const* argv) {
    std::optional<std::string> text;
    if (argc > 1) {
        if (!base::is_valid_utf8(argv[1])) return std::nullopt;
        text = argv[1];
    } else {
        text = utf8_env("VORNA_EXPLORER_START");
    }
    if (!text) return std::nullopt;
    LaunchRequest request = LaunchRequest::parse(*text);
    if (!path_is_folder(request.path)) return std::nullopt;
    return request;
}

std::optional<StartTarget> resolve_start_target(const std::optional<LaunchRequest>& request) {
    if (!request) return std::nullopt;
    std::optional<LaunchRequest> absolute = request->into_absolute();
    if (!absolute) return std::nullopt;
    if (absolute->kind == LaunchRequest::Kind::Plain && path_is_folder(absolute->path).value_or(false)) {
        return StartTarget{absolute->path, std::nullopt};
    }
    std::optional<std::string> parent = parent_of(absolute->path);
    if (!parent || !path_is_folder(*parent).value_or(false)) return std::nullopt;
    if (absolute->kind == LaunchRequest::Kind::Plain) absolute->kind = LaunchRequest::Kind::Reveal;
    return StartTarget{*parent, std::move(absolute)};
}

std::optional<std::string> system_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = utf8_env(name);
        if (!value || value->empty()) continue;
        if (*value == "C" || *value == "POSIX" || value->starts_with("C.")) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

core::UiLanguage run_language() {
    const std::optional<std::string> override_code = utf8_env("VORNA_LANG");
    const std::optional<std::string> locale = system_locale();
    return core::Settings{}.resolve_language(override_code, locale);
}

core::UiLanguage settings_language() {
    const std::optional<std::string> override_code = utf8_env("VORNA_LANG");
    const std::optional<std::string> locale = system_locale();
    return core::ui_language_from_settings(platform::data_folder(), override_code, locale);
}

core::StartTheme theme_from_environment() {
    const std::optional<std::string> theme = utf8_env("VORNA_THEME");
    return core::theme_from_settings(platform::data_folder(), theme);
}

} // namespace vorna::ui
