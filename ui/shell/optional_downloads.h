// The optional search downloads of this run behind the `OptionalDownloads`
// global: what the disk lacks, read on the background executor and kept
// (the windows read the kept answer while they draw), the installs' live
// states, and the start of what is missing.
#pragma once

#include "kelv/app/app.h"

namespace vorna::ui {

// Sets the global, reading the disk once first (start-up, before a window).
void set_up_optional_downloads(kelv::App& app);

} // namespace vorna::ui
