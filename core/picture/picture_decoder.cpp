#include "core/picture/picture_decoder.h"

#include "core/picture/bmp_reader.h"
#include "core/picture/gif_reader.h"
#include "core/picture/ico_reader.h"
#include "core/picture/jpeg_reader.h"
#include "core/picture/png_reader.h"
#include "core/picture/qoi_reader.h"
#include "core/picture/tga_reader.h"
#include "core/picture/webp_reader.h"

namespace vorna::core {

PictureResult decode_picture(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (is_png(file)) return decode_png(file, limits);
    if (is_jpeg(file)) return decode_jpeg(file, limits);
    if (is_gif(file)) return decode_gif(file, limits);
    if (is_webp(file)) return decode_webp(file, limits);
    if (is_bmp(file)) return decode_bmp(file, limits);
    if (is_qoi(file)) return decode_qoi(file, limits);
    if (is_ico(file)) return decode_ico(file, limits);
    // TGA has no signature, so it is tried last.
    if (looks_like_tga(file)) return decode_tga(file, limits);
    return std::unexpected(std::string("the picture format is not recognised"));
}

} // namespace vorna::core
