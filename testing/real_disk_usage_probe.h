// The real Linux disk usage probe, for tests of core code that walk real
// trees in temporary folders. Tests may subclass it to stand for a mount.
#pragma once

#include "platform/probes/disk_usage.h"

namespace vorna::testing {

using RealDiskUsageProbe = platform::LinuxDiskUsageProbe;

} // namespace vorna::testing
