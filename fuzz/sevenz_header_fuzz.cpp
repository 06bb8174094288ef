// The 7z signature header, header and file list over arbitrary bytes, then
// every block decoded (with a fixed password) as far as it goes.
#include <vector>

#include "core/archive/sevenz_archive.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::core::MemorySource source(vorna::fuzz::as_bytes(data, size));
    const std::optional<std::string> password = "password";
    auto archive = vorna::core::read_sevenz_archive(source, password);
    if (!archive) return 0;
    for (const auto& file : archive->files) (void)vorna::core::sevenz_member_info(*archive, file);
    std::vector<std::uint8_t> buffer(8192);
    std::uint64_t total = 0;
    for (std::size_t folder = 0; folder < archive->folders.size() && folder < 64; ++folder) {
        auto block = vorna::core::SevenZipBlockReader::open(source, *archive, folder, password);
        if (!block) continue;
        while (total < (std::uint64_t{64} << 20)) {
            auto n = (*block)->read(buffer);
            if (!n || *n == 0) break;
            vorna::fuzz::require(*n <= buffer.size(), "never more than asked");
            total += *n;
        }
    }
    return 0;
}
