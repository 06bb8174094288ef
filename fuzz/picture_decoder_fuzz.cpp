// Every picture reader, through the recognising decoder, under tight limits
// so that a run explores more files than it allocates; and the orientation
// reader. A decoded picture has the pixels it says.
#include "core/picture/orientation.h"
#include "core/picture/picture_decoder.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = vorna::fuzz::as_bytes(data, size);
    const int orientation = recorded_orientation(file);
    vorna::fuzz::require(orientation >= 1 && orientation <= 8, "an orientation from 1 to 8");
    const PictureLimits limits{.max_bytes = 64u << 20, .max_work_pixels = 64u << 20};
    const auto picture = decode_picture(file, limits);
    if (!picture) return 0;
    vorna::fuzz::require(picture->width > 0 && picture->height > 0, "a picture has pixels");
    vorna::fuzz::require(picture->rgba.size() == std::size_t{picture->width} * picture->height * 4,
                         "four bytes a pixel");
    return 0;
}
