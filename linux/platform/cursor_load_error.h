// The warning both display clients log when a cursor image fails to load.
#pragma once

#include "kelv/platform/error.h"

namespace kelv::linux_platform {

// Logs the error with its causes, and when XCURSOR_PATH is set, a hint that
// this variable replaces the default icon search.
void log_cursor_load_error(kelv::Error error);

} // namespace kelv::linux_platform
