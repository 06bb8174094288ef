// The icon decoder: the first byte is the requested size, the rest the
// picture. A decoded icon fits the size it was asked for.
#include "core/explorer_util/icon_picture.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t side = data[0];
    const auto icon = decode_icon_bgra(vorna::fuzz::as_bytes(data + 1, size - 1), side);
    if (!icon) return 0;
    vorna::fuzz::require(icon->bgra.size() == std::size_t{icon->width} * icon->height * 4, "four bytes a pixel");
    if (side != 0) vorna::fuzz::require(icon->width <= side && icon->height <= side, "fits the requested square");
    return 0;
}
