// How the window reports the Trash banner's three actions (put back, delete
// for good, empty), which core's Trash location carries out item by item:
// every item that could not be handled is one failure, listed in one message.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/text/ui_language.h"
#include "core/locations/trash_location.h"

namespace vorna::ui {

using core::TrashFailure;

// One line a failure for the first six ("item: reason"), then "and {n} more".
std::string failure_lines(const std::vector<TrashFailure>& failures, core::UiLanguage language);

} // namespace vorna::ui
