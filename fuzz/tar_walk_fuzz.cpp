// The tar header walk over arbitrary bytes, plain and through each decoding
// layer (the first byte chooses which), reading every member's data. In a
// plain stream a member's last name part is bytes of the stream as they are
// (a header's name field, a long name, an extended header's path): never
// repaired.
#include <optional>
#include <string_view>
#include <vector>

#include "core/archive/bzip2_reader.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/lzma_reader.h"
#include "core/archive/member_data.h"
#include "core/archive/tar_archive.h"
#include "core/archive/zstd_reader.h"
#include "fuzz/fuzz_input.h"

namespace {

void walk(vorna::core::ByteReader& bytes, std::optional<std::string_view> plain = std::nullopt) {
    vorna::core::TarStream tar(bytes);
    std::vector<std::uint8_t> buffer(8192);
    std::uint64_t total = 0;
    for (int members = 0; members < 10000 && total < (std::uint64_t{64} << 20); ++members) {
        auto header = tar.next();
        if (!header || !*header) return;
        if (plain) {
            const std::string_view path = (*header)->path;
            const std::string_view last = path.substr(path.rfind('/') + 1);
            vorna::fuzz::require(plain->find(last) != std::string_view::npos, "a name is the stream's own bytes");
        }
        std::uint64_t read = 0;
        while (true) {
            auto n = tar.data().read(buffer);
            if (!n || *n == 0) break;
            read += *n;
            total += *n;
        }
        vorna::fuzz::require(read <= (*header)->size, "member data never runs past its size");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    vorna::core::MemorySource source(vorna::fuzz::as_bytes(data + 1, size - 1));
    vorna::core::SourceRangeReader bytes(source, 0, size - 1);
    const std::uint64_t memory_limit = std::uint64_t{64} << 20;
    switch (data[0] % 6) {
    case 0: walk(bytes, vorna::fuzz::as_text(data + 1, size - 1)); break;
    case 1: {
        vorna::core::InflateReader gzip(bytes, vorna::core::InflateReader::Framing::GzipMembers);
        walk(gzip);
        break;
    }
    case 2: {
        vorna::core::Bzip2Reader bzip2(bytes);
        walk(bzip2);
        break;
    }
    case 3:
        if (auto xz = vorna::core::LzmaReader::open_xz(bytes, memory_limit)) walk(**xz);
        break;
    case 4:
        if (auto lzma = vorna::core::LzmaReader::open_lzma_alone(bytes, memory_limit)) walk(**lzma);
        break;
    case 5:
        if (auto zstd = vorna::core::ZstdReader::open(bytes)) walk(**zstd);
        break;
    }
    return 0;
}
