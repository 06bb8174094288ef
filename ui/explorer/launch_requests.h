// A request to show a path, from the launch arguments or from a second launch
// of the program: a plain path, a reveal (show it selected in its folder) or
// an open (reveal it and open it as a double-click would).
#pragma once

#include <cstdint>
#include <string>

namespace vorna::ui {

struct LaunchRequest {
    enum class Kind : std::uint8_t { Plain = 0, Reveal = 1, Open = 2 };
    Kind kind = Kind::Plain;
    std::string path; // absolute
    bool operator==(const LaunchRequest&) const = default;
};

} // namespace vorna::ui
