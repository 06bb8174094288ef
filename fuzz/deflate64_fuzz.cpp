// The Deflate64 decoder over arbitrary bytes, read in pieces of changing size
// (from one byte up to the whole buffer, never past it).
#include <vector>

#include "core/archive/deflate64_reader.h"
#include "core/archive/member_data.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::core::MemorySource source(vorna::fuzz::as_bytes(data, size));
    vorna::core::SourceRangeReader bytes(source, 0, size);
    vorna::core::Deflate64Reader reader(bytes);
    std::vector<std::uint8_t> buffer(8192);
    std::size_t total = 0;
    for (std::size_t piece = 1; total < (std::size_t{16} << 20); piece = (piece + 331) % buffer.size() + 1) {
        auto n = reader.read(std::span(buffer).first(piece));
        if (!n || *n == 0) break;
        vorna::fuzz::require(*n <= piece, "never more than asked");
        total += *n;
    }
    return 0;
}
