// The checks of an "expect" step on the window's folder tools: "sync" (the
// Compare and Sync Folders sheet), "cleanup" (the Clean Up Caches sheet,
// whose candidates count only where the run made the folder) and "treemap"
// (the storage view's block map). Each group is an object of conditions,
// checked in a fixed order; they only read.
#pragma once

#include "ui/script/expect_dispatch.h"

namespace vorna::ui {

CheckFailure check_sync_cleanup_treemap(const CheckInput& input, CheckDetails& details);

} // namespace vorna::ui
