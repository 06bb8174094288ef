#include "core/picture/ico_reader.h"

#include "core/picture/bmp_reader.h"
#include "core/picture/byte_order.h"
#include "core/picture/png_reader.h"

namespace vorna::core {

namespace {

using bytes::u16_le;
using bytes::u32_le;

constexpr std::size_t ico_header_size = 6;
constexpr std::size_t entry_size = 16;

} // namespace

bool is_ico(std::span<const std::uint8_t> file) {
    if (file.size() < ico_header_size + entry_size) return false;
    const unsigned type = u16_le(file, 2);
    return u16_le(file, 0) == 0 && (type == 1 || type == 2) && u16_le(file, 4) > 0;
}

PictureResult decode_ico(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!is_ico(file)) return damaged_picture("ICO", "no icon directory");
    const std::size_t count = u16_le(file, 4);
    if (ico_header_size + count * entry_size > file.size()) return damaged_picture("ICO", "the directory ends early");
    // The largest picture, the deepest of equal ones; a size of 0 means 256.
    std::size_t best = count;
    std::uint64_t best_rank = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ico_header_size + i * entry_size;
        const std::uint64_t width = file[entry] == 0 ? 256 : file[entry];
        const std::uint64_t height = file[entry + 1] == 0 ? 256 : file[entry + 1];
        const std::uint64_t rank = (width * height) << 16 | u16_le(file, entry + 6);
        const std::uint64_t size = u32_le(file, entry + 8);
        const std::uint64_t offset = u32_le(file, entry + 12);
        if (offset > file.size() || size > file.size() - offset) continue; // unusable entry
        if (best == count || rank > best_rank) {
            best = i;
            best_rank = rank;
        }
    }
    if (best == count) return damaged_picture("ICO", "every picture in it lies outside the file");
    const std::size_t entry = ico_header_size + best * entry_size;
    const auto picture = file.subspan(u32_le(file, entry + 12), u32_le(file, entry + 8));
    return is_png(picture) ? decode_png(picture, limits) : decode_icon_bitmap(picture, limits);
}

} // namespace vorna::core
