// Handing URLs and paths to the desktop: the desktop's opener programs,
// started with argument lists and the asking client's display environment,
// and the portal's OpenURI interface. Every call is fire-and-forget: the work
// runs on the background executor and failures are only logged.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/executor/executor.h"
#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

// The text must have a scheme before its first colon.
std::expected<void, std::string> check_uri(std::string_view text);

// Our environment as "NAME=value" entries, with WAYLAND_DISPLAY, DISPLAY and
// XDG_RUNTIME_DIR set from `display` (removed where it has none) when one is
// given, and XDG_ACTIVATION_TOKEN set when a token is given.
std::vector<std::string> child_environment(const std::optional<kelv::DisplayEnvironment>& display,
                                           const std::optional<std::string>& token);

// How long an opener program may take before we stop waiting for it and try
// the next; it is left running.
inline constexpr std::chrono::seconds opener_time_limit{30};

// Runs the desktop's opener programs on `target` one after another until one
// exits with status 0; true when one did. A target beginning with "-" reaches none.
bool run_opener_commands(const std::string& target, const std::optional<std::string>& token,
                         const std::optional<kelv::DisplayEnvironment>& display,
                         std::chrono::milliseconds time_limit = opener_time_limit);

// The background tasks; each is detached and logs what goes wrong.
void spawn_open_uri(kelv::BackgroundExecutor executor, std::string url, std::optional<std::string> token,
                    std::optional<kelv::DisplayEnvironment> display);
void spawn_reveal_path(kelv::BackgroundExecutor executor, std::filesystem::path path,
                       std::optional<std::string> token, std::optional<kelv::DisplayEnvironment> display);
void spawn_xdg_open_path(kelv::BackgroundExecutor executor, std::filesystem::path path,
                         std::optional<kelv::DisplayEnvironment> display);

} // namespace kelv::linux_platform
