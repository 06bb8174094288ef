// What a launch asks for and how the run starts: the request from the
// command line, the folder the first window starts in, the run language and
// the start theme.
#pragma once

#include <optional>
#include <string>

#include "core/app/start_settings.h"
#include "core/text/ui_language.h"
#include "ui/explorer/launch_requests.h"

namespace vorna::ui {

// The folder a window starts in, and a request to apply once it is open.
struct StartTarget {
    std::string folder; // absolute, an existing folder
    std::optional<LaunchRequest> request;
    bool operator==(const StartTarget&) const = default;
};

// The first argument after the program name, else VORNA_EXPLORER_START,
// parsed; kept only when its path exists (links followed, a relative path
// from the working folder). An argument that is not UTF-8 is no request.
std::optional<LaunchRequest> launch_request_from_args(int argc, const char* const* argv);

// Where a window opens for the request: a folder opens as itself; anything
// else opens its parent folder with the item revealed. None when the parent
// is not an existing folder.
std::optional<StartTarget> resolve_start_target(const std::optional<LaunchRequest>& request);

// The first of the system's preferred locales (LC_ALL, LC_MESSAGES, LANG);
// none when they are unset or "C"/"POSIX".
std::optional<std::string> system_locale();

// VORNA_LANG when it is exactly one of the six codes, else the locale, else
// Korean; settings.json is not read. Menus, the About window and the updater
// speak it.
core::UiLanguage run_language();

// The language of settings.json (with VORNA_LANG and the locale): window
// titles and the Hangul-first name order follow it.
core::UiLanguage settings_language();

// VORNA_THEME "dark" or "light" exactly, else the theme of settings.json,
// else following the desktop.
core::StartTheme theme_from_environment();

} // namespace vorna::ui
