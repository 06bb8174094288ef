// The 7z reader over arbitrary bytes whose start-header and header CRCs are
// set to match before reading, so that edits of the header reach its parser
// instead of failing a CRC.
#include <zlib.h>

#include <vector>

#include "fuzz/sevenz_walk.h"

namespace {

std::uint64_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = count; i > 0; --i) value = value << 8 | bytes[at + i - 1];
    return value;
}

void put_le32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t crc_of(const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(::crc32(0, data, static_cast<uInt>(size)));
}

// The header's CRC first: the start header's CRC covers it.
void fix_crcs(std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 32) return;
    const std::uint64_t offset = le(bytes, 12, 8);
    const std::uint64_t size = le(bytes, 20, 8);
    const std::uint64_t room = bytes.size() - 32;
    if (offset <= room && size <= room - offset)
        put_le32(bytes, 28, crc_of(bytes.data() + 32 + offset, static_cast<std::size_t>(size)));
    put_le32(bytes, 8, crc_of(bytes.data() + 12, 20));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    fix_crcs(bytes);
    vorna::fuzz::walk_sevenz(bytes);
    return 0;
}
