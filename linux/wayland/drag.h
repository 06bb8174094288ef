// Dragging files out of a window to another program: a data source that
// offers the files' uri list, started from the latest pointer press, whose
// end (dropped and taken, or cancelled) reaches the window as DragOutEnded.
// The client's start_drag_out and source handlers live in drag.cpp.
#pragma once

#include <cstdint>

#include "kelv/platform/input_event.h"

namespace kelv::linux_platform {

// How a drag out ended, from the last event of its source and the action the compositor chose.
kelv::DragOutEnded drag_out_outcome(bool finished, std::uint32_t action);

} // namespace kelv::linux_platform
