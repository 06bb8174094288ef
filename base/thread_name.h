// Names threads as the system shows them (ps, top, debuggers).
#pragma once

#include <string>
#include <string_view>

namespace vorna::base {

// The kernel keeps 15 bytes of a thread's name: the name's start, cut at a
// character boundary.
std::string thread_name_for(std::string_view name);

// Names the calling thread.
void set_thread_name(std::string_view name);

} // namespace vorna::base
