// Whether the running program is a development build. Which build runs is
// not compiled in: a copy in a folder named "vorna-dev", or anywhere outside
// the places programs get installed to (a build tree, say), is a development
// build, with its own data folder and update channel.
#pragma once

#include <filesystem>
#include <optional>

namespace vorna::core {

// True when a component of the executable's path is "vorna-dev" in any ASCII
// case, else when the path lies outside every installation root.
bool is_dev_build(const std::filesystem::path& executable, const std::optional<std::filesystem::path>& home);

// True when the path starts, component by component, with /usr, /opt, /snap,
// /var/lib/flatpak, /nix/store or, with a home folder, home/.local.
bool in_installed_location(const std::filesystem::path& executable, const std::optional<std::filesystem::path>& home);

// The answer for this process, decided on first use from the executable's
// resolved location and HOME (unset or empty counts as none) and kept for the
// rest of the run. An executable that cannot be located counts as a
// development build.
bool running_dev_build();

} // namespace vorna::core
