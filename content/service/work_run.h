// One work run of the service: the run settings the machine allows, and the
// run log that records when each run started and how it ended.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "content/indexer/batch_indexer.h"
#include "content/service/service_messages.h"

namespace vorna::content {

// Half the processors (at least one); one worker with a pause on battery
// (150 ms) or when the machine asks to pause (400 ms, which wins).
BatchOptions run_settings(const ActivityProbe& activity, std::size_t processors);

// Appends one line, "<ms since 1970> <text>", to the log; any failure drops the line.
void append_run_log(const std::optional<std::string>& log, std::string_view text);

} // namespace vorna::content
