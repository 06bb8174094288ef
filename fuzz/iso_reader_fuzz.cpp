// The ISO 9660 reader over arbitrary bytes: descriptors, the folder walk and
// the three kinds of names.
#include "core/archive/iso_reader.h"
#include "core/archive/legacy_archive.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::core::MemorySource source(vorna::fuzz::as_bytes(data, size));
    const auto members = vorna::core::read_iso9660(source);
    if (!members) return 0;
    vorna::fuzz::require(members->size() <= vorna::core::max_legacy_members, "member count within the cap");
    for (std::size_t i = 1; i < members->size(); ++i)
        vorna::fuzz::require((*members)[i - 1].path <= (*members)[i].path, "members sorted by path");
    return 0;
}
