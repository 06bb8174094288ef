// The 7z reader over arbitrary bytes, taken as they are: most edits fail a
// CRC here, which sevenz_header_crc_fixed_fuzz steps past.
#include "fuzz/sevenz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::fuzz::walk_sevenz(vorna::fuzz::as_bytes(data, size));
    return 0;
}
