// The "expect" checks of the folder-access question, the content index and
// its settings, the index progress files, quick links, files in the data
// folder, the notice and open logs, and the focused pane's permission
// error. They read only.
#pragma once

#include "ui/script/expect_dispatch.h"

namespace vorna::ui {

CheckFailure check_access_index_files_logs(const CheckInput& in, CheckDetails& details);

} // namespace vorna::ui
