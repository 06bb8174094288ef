// The clipboard tools (xclip, xsel, wl-copy) leave a copy of themselves behind
// that serves what the program copied until another program takes the
// clipboard. Such a holder belongs to the program: it is started in a process
// group of its own, the group is remembered here, and it is ended when the
// next copy replaces it and when the program ends, as the program's own
// selection owner ends with it.
#pragma once

#include <sys/types.h>

namespace vorna::platform {

// The group of the tool that now holds the clipboard; the previous holder
// is ended.
void hold_clipboard_by(pid_t group);
// Ends the holder, if any; called once the windows are gone.
void end_clipboard_holder();

} // namespace vorna::platform
