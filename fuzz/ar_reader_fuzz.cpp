// The ar reader over arbitrary bytes, and the copy of every member it finds.
#include "fuzz/legacy_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::fuzz::read_legacy_and_copy(vorna::core::ArchiveFormat::Ar, data, size);
    return 0;
}
