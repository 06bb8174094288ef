// The diagnostic instance log: one line per lifecycle event (start-up, second
// launches, the last window, stop decisions, the check for interrupted
// transfers), written only when VORNA_LOG
// names a file. It records why the program stayed open or quit.
#pragma once

#include <string_view>

namespace vorna::platform {

// Appends "[instance] ", the message and a line feed to the file VORNA_LOG
// names (created 0666 before the umask). Opened and closed on every call so
// that several processes can share the file. Never fails, never reports.
void instance_log(std::string_view message);

} // namespace vorna::platform
