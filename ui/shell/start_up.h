// The program's entry: prepares the process in a fixed order (SIGPIPE, lifeline,
// launch request, isolation of a scripted run, data folders, one process per
// data folder, language and theme), then runs the application.
#pragma once

namespace vorna::ui {

// The first step of run_explorer. A write to a peer that went away fails with
// EPIPE instead of ending the program by SIGPIPE: libxcb writes to the X
// server without MSG_NOSIGNAL, and a lost display must reach the display
// client as a broken connection.
void ignore_broken_pipes();

// The exit status: 0 after the loop ends or when the request went to a
// running instance; 2 when a scripted run is not isolated (the stop
// deadlines end the process with their own statuses).
int run_explorer(int argc, const char* const* argv);

} // namespace vorna::ui
