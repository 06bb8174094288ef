// The wall-clock time as the views stamp their records.
#pragma once

namespace vorna::core {

// Seconds since the Unix epoch, with the nanoseconds as fraction; 0 when the
// clock reads before the epoch.
double now_unix_secs();

} // namespace vorna::core
