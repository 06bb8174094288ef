// The parts of a path one by one, as owned texts with a code saying what
// each is: the root, a parent step or a name. Current-folder steps (".")
// say nothing about where a path leads and are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorna::core {

enum class ComponentCode : std::uint8_t {
    prefix = 0, // a platform prefix; never on Linux
    root = 1,   // "/"
    parent = 2, // ".."
    trailing = 3, // left to the callers that mark a trailing "/" or "/."
    name = 4,
};

// The next component of path from position on, or none at the end;
// position moves past it. Start with position 0.
std::optional<std::pair<ComponentCode, std::string>> next_owned_component(std::string_view path, std::size_t& position);

} // namespace vorna::core
