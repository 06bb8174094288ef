// Gives the pages of freed heap blocks back to the system. The C library
// keeps freed blocks mapped for reuse, also in the middle of its heaps; after
// a large temporary (the raw records of a folder of a hundred thousand
// items) that reuse may never come, and the pages stay resident.
#pragma once

namespace vorna::base {

// Walks every heap of the process (about 2 ms after a folder of a hundred
// thousand items): call it after work whose temporaries were large, not on
// every small step, and on the thread that did the work: the free space at
// the end of that thread's heap goes back too.
void return_freed_memory();

} // namespace vorna::base
