// The small routines of the scripted drag steps: synthetic pointer input
// handed to a window exactly as platform input, whether a drag is under way,
// and the state of a file or folder before and after a drag.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kelv/app/app.h"
#include "kelv/platform/input_event.h"

namespace vorna::ui {

// Hit testing, the elements' handlers and the framework's own drag handling
// all run as for real input; the failure is the access's text.
std::expected<void, std::string> dispatch_script_input(kelv::AsyncApp& app, kelv::WindowId window,
                                                       const kelv::InputEvent& event);

// Whether the pointer carries a drag payload in that window.
std::expected<bool, std::string> script_drag_active(kelv::AsyncApp& app, kelv::WindowId window);

struct PathTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const PathTime&) const = default;
};

// A path at one moment: missing, or present with what a drag could change.
struct PathSnapshot {
    bool present = false;
    std::optional<PathTime> modified;
    std::uint64_t size = 0;
    bool is_folder = false;
    std::optional<std::string> content; // a file's bytes; none for a folder or an unreadable file
    bool operator==(const PathSnapshot&) const = default;
};

// Links followed; an unreadable path is missing.
PathSnapshot snapshot_path(std::string_view path);

} // namespace vorna::ui
