#include "core/picture/webp_reader.h"

#include <cstring>

#include <webp/decode.h>

namespace vorna::core {

bool is_webp(std::span<const std::uint8_t> file) {
    return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
           std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

PictureResult decode_webp(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::unexpected(std::string("the WebP decoder could not start"));
    if (WebPGetFeatures(file.data(), file.size(), &config.input) != VP8_STATUS_OK)
        return damaged_picture("WebP", "its header cannot be read");
    if (config.input.has_animation) return std::unexpected(std::string("animated WebP pictures are not supported"));
    const auto width = static_cast<std::uint64_t>(config.input.width);
    const auto height = static_cast<std::uint64_t>(config.input.height);
    // A lossless picture is first decoded whole into 32-bit pixels of the
    // decoder's own; a lossy one keeps a few macroblock rows and an alpha plane.
    const bool lossless = config.input.format == 2;
    const std::uint64_t scratch =
        lossless ? width * height * 4 + width * 64 : width * 64 * 3 + (config.input.has_alpha ? width * height : 0);
    if (auto refused = check_picture_need({.width = width, .height = height, .scratch_bytes = scratch}, limits))
        return std::unexpected(std::move(*refused));

    DecodedPicture picture = blank_picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.rgba.data();
    config.output.u.RGBA.stride = static_cast<int>(width * 4);
    config.output.u.RGBA.size = picture.rgba.size();
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) return damaged_picture("WebP", "the data ends early");
    if (status != VP8_STATUS_OK) return damaged_picture("WebP", "its data cannot be decoded");
    return picture;
}

} // namespace vorna::core
