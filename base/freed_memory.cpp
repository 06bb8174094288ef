#include "base/freed_memory.h"

#include <malloc.h>

namespace vorna::base {

void return_freed_memory() { ::malloc_trim(0); }

} // namespace vorna::base
