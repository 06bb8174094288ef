#include "platform/engines/picture_converter.h"

#include <png.h>

#include <cmath>
#include <span>

#include "core/picture/orientation.h"
#include "core/picture/picture_decoder.h"
#include "core/picture/scale_pixels.h"
#include "core/thumbnails/picture_thumbnail.h"

namespace vorna::platform {

namespace {

bool decodable(PictureSignature signature) {
    switch (signature) {
    case PictureSignature::png:
    case PictureSignature::jpeg:
    case PictureSignature::gif:
    case PictureSignature::webp:
    case PictureSignature::bmp:
    case PictureSignature::ico:
    case PictureSignature::qoi:
        return true;
    default:
        return false;
    }
}

// A side scaled by the factor, halves away from zero, at least 1.
std::uint32_t scaled_side(std::uint32_t side, double factor) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(side * factor)));
}

std::vector<std::uint8_t> without_alpha(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
    for (std::size_t i = 0, j = 0; i + 3 < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    return rgb;
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// IHDR (colour type 2, 8 bits, no interlace), the image data and the end:
// no colour, text or time chunks.
std::optional<std::string> encode_rgb_png(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                          std::uint32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::string out;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + std::size_t{y} * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

std::optional<PictureSignature> picture_signature(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 16);
    auto at = [&](std::size_t offset, std::string_view text) { return head.substr(std::min(offset, head.size())).starts_with(text); };
    if (at(0, "\x89PNG\r\n\x1a\n")) return PictureSignature::png;
    if (at(0, "\xFF\xD8\xFF")) return PictureSignature::jpeg;
    if (at(0, "GIF87a") || at(0, "GIF89a")) return PictureSignature::gif;
    if (at(0, "RIFF") && at(8, "WEBP")) return PictureSignature::webp;
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4))) return PictureSignature::tiff;
    if (at(0, "BM")) return PictureSignature::bmp;
    if (at(0, std::string_view("\0\0\1\0", 4))) return PictureSignature::ico;
    if (at(0, "#?RADIANCE") || at(0, "#?RGBE")) return PictureSignature::radiance_hdr;
    if (at(0, "\x76\x2F\x31\x01")) return PictureSignature::open_exr;
    if (at(0, "qoif")) return PictureSignature::qoi;
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return PictureSignature::pnm;
    if (at(0, "farbfeld")) return PictureSignature::farbfeld;
    if (at(0, "DDS ")) return PictureSignature::dds;
    if (at(4, "ftypavif") || at(4, "ftypavis")) return PictureSignature::avif;
    return std::nullopt;
}

std::optional<std::string> ImagePictureConverter::convert(std::string_view bytes) const {
    const auto signature = picture_signature(bytes);
    if (!signature || !decodable(*signature)) return std::nullopt;
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const int orientation = core::recorded_orientation(file);
    // A turned picture needs a second buffer of its pixels.
    const core::PictureLimits limits{.extra_bytes_per_pixel = orientation == 1 ? 0u : 4u};
    auto decoded = core::decode_picture(file, limits);
    if (!decoded) return std::nullopt;
    core::ThumbnailImage picture{.width = decoded->width, .height = decoded->height, .pixels = std::move(decoded->rgba)};
    if (orientation != 1) picture = core::apply_orientation(picture, orientation);

    std::vector<std::uint8_t> rgb = without_alpha(picture.pixels);
    picture.pixels = {};
    std::uint32_t width = picture.width;
    std::uint32_t height = picture.height;
    if (width > converted_picture_side || height > converted_picture_side) {
        const double factor = std::min(double(converted_picture_side) / width, double(converted_picture_side) / height);
        const std::uint32_t new_width = scaled_side(width, factor);
        const std::uint32_t new_height = scaled_side(height, factor);
        rgb = core::scale_pixels_triangle(rgb, 3, width, height, new_width, new_height);
        width = new_width;
        height = new_height;
    }
    return encode_rgb_png(rgb, width, height);
}

} // namespace vorna::platform
