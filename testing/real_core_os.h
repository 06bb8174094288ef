// The real Linux CoreOs, for tests of core code that work on real files in
// temporary folders. Tests may subclass it to count calls or inject faults.
#pragma once

#include "platform/core_os/linux_core_os.h"

namespace vorna::testing {

using RealCoreOs = platform::LinuxCoreOs;

} // namespace vorna::testing
