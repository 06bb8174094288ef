// Durations as the media and task views show them: "1:15", "1:01:01".
#pragma once

#include <string>

namespace vorna::core {

// Whole seconds (rounded toward zero) as minutes:seconds below an hour and
// hours:minutes:seconds from an hour on. Not a number or negative (minus
// infinity too) gives "0:00"; beyond the 64-bit range (infinity too) counts as
// the largest 64-bit value.
std::string duration_label(double seconds);

} // namespace vorna::core
