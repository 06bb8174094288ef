// The ZIP central directory over arbitrary bytes, then every member's data
// read through its cipher (with a fixed password) and decoder.
#include <vector>

#include "core/archive/zip_archive.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::core::MemorySource source(vorna::fuzz::as_bytes(data, size));
    auto members = vorna::core::read_zip_directory(source, 1000);
    if (!members) return 0;
    std::vector<std::uint8_t> buffer(8192);
    std::uint64_t total = 0;
    for (const auto& member : *members) {
        (void)vorna::core::zip_member_info(member);
        auto reader = vorna::core::open_zip_member(source, member, std::string("password"));
        if (!reader) continue;
        while (total < (std::uint64_t{64} << 20)) {
            auto n = (*reader)->read(buffer);
            if (!n || *n == 0) break;
            vorna::fuzz::require(*n <= buffer.size(), "never more than asked");
            total += *n;
        }
    }
    return 0;
}
