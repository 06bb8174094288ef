// The opens of a scripted run: once the run turns the capture on, every
// request of any window to open an item with another application is
// recorded here instead of carried out. One list for the whole process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorna::ui {

// Turns the capture on (an empty list) unless it is on already.
void start_open_capture();
// Records the target and answers true while the capture is on; false
// means the caller opens the target as usual.
bool record_scripted_open(std::string_view target);
// A copy of what was recorded; empty while the capture is off.
std::vector<std::string> scripted_opens();
// Turns the capture off and forgets it. A run never does; tests that share
// the process with others end what they started.
void end_open_capture();

} // namespace vorna::ui
