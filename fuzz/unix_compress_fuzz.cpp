// The .Z decoder over arbitrary bytes, read in pieces of changing size
// (from one byte up to the whole buffer, never past it).
#include <vector>

#include "core/archive/member_data.h"
#include "core/archive/unix_compress.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::core::MemorySource source(vorna::fuzz::as_bytes(data, size));
    vorna::core::SourceRangeReader bytes(source, 0, size);
    auto reader = vorna::core::LzwReader::open(bytes);
    if (!reader) return 0;
    std::vector<std::uint8_t> buffer(4096);
    std::size_t total = 0;
    for (std::size_t piece = 1; total < (std::size_t{16} << 20); piece = (piece + 97) % buffer.size() + 1) {
        auto n = (*reader)->read(std::span(buffer).first(piece));
        if (!n || *n == 0) break;
        vorna::fuzz::require(*n <= piece, "never more than asked");
        total += *n;
    }
    return 0;
}
