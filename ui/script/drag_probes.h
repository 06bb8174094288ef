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
#include "platform/probes/path_snapshot.h"

namespace vorna::ui {

// Hit testing, the elements' handlers and the framework's own drag handling
// all run as for real input; the failure is the access's text.
std::expected<void, std::string> dispatch_script_input(kelv::AsyncApp& app, kelv::WindowId window,
                                                       const kelv::InputEvent& event);

// Whether the pointer carries a drag payload in that window.
std::expected<bool, std::string> script_drag_active(kelv::AsyncApp& app, kelv::WindowId window);

using platform::PathSnapshot;
using platform::PathTime;
using platform::snapshot_path;

} // namespace vorna::ui
