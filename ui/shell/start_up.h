// The program's entry: prepares the process in a fixed order (lifeline,
// launch request, isolation of a scripted run, data folders, one process per
// data folder, language and theme), then runs the application.
#pragma once

namespace vorna::ui {

// The exit status: 0 after the loop ends or when the request went to a
// running instance; 2 when a scripted run is not isolated (the stop
// deadlines end the process with their own statuses).
int run_explorer(int argc, const char* const* argv);

} // namespace vorna::ui
