#include "core/picture/png_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "core/picture/byte_order.h"

namespace vorna::core {

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Deflate turns one input byte into at most 1032 output bytes.
constexpr std::uint64_t max_deflate_ratio = 1032;

// Everything libpng's callbacks touch; plain data, because an error leaves
// the decoding function through longjmp.
struct PngContext {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
    char message[200] = "";
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (length > context->file.size() - context->at) png_error(png, "the data ends early");
    std::memcpy(out, context->file.data() + context->at, length);
    context->at += length;
}

void on_error(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::strncpy(context->message, message, sizeof context->message - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The bytes of all IDAT chunks, walked without decoding anything; a file
// whose image data could not inflate to the rows it declares is refused
// before its pixels are allocated.
std::uint64_t image_data_bytes(std::span<const std::uint8_t> file) {
    std::uint64_t total = 0;
    std::size_t at = 8;
    while (file.size() >= 12 && at <= file.size() - 12) {
        const std::uint64_t length = bytes::u32_be(file, at);
        // A chunk cut short counts for the bytes that are there, not for those it declares.
        if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0)
            total += std::min<std::uint64_t>(length, file.size() - at - 8);
        if (std::memcmp(file.data() + at + 4, "IEND", 4) == 0 || length > file.size() - at - 12) break;
        at += 12 + length;
    }
    return total;
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::uint64_t source_row = 0; // bytes of a row as stored, with its filter byte
};

// The two steps below hold no object with a destructor, so libpng's longjmp
// out of them skips nothing; a failure leaves its text in context.message.
bool read_header(png_structp png, png_infop info, PngContext& context, PngHeader& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, 1u << 24, 1u << 24);
    png_set_chunk_cache_max(png, 128);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_read_fn(png, &context, read_bytes);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.source_row =
        (std::uint64_t{header.width} * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8 + 1;
    return true;
}

bool read_pixels(png_structp png, png_infop info, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{png_get_image_width(png, info)} * 4)
        png_error(png, "unexpected row layout");
    png_read_image(png, rows);
    return true;
}

PictureResult decode(png_structp png, png_infop info, PngContext& context, const PictureLimits& limits) {
    PngHeader header;
    if (!read_header(png, info, context, header)) return damaged_picture("PNG", context.message);
    // libpng keeps two rows (this one and the one before) as wide as the
    // widest transformation makes them (8 bytes a pixel), we a row pointer a row.
    const std::uint64_t widest_row = std::uint64_t{header.width} * 8 + 1;
    const PictureNeed need{.width = header.width,
                           .height = header.height,
                           .scratch_bytes = 2 * widest_row + std::uint64_t{header.height} * sizeof(png_bytep)};
    if (auto refused = check_picture_need(need, limits)) return std::unexpected(std::move(*refused));
    if (image_data_bytes(context.file) * max_deflate_ratio < header.source_row * header.height)
        return damaged_picture("PNG", "the image data ends early");

    DecodedPicture picture = blank_picture(header.width, header.height);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = picture.rgba.data() + std::size_t{y} * header.width * 4;
    if (!read_pixels(png, info, rows.data())) return damaged_picture("PNG", context.message);
    return picture;
}

} // namespace

bool is_png(std::span<const std::uint8_t> file) {
    return file.size() >= 8 && std::memcmp(file.data(), signature, 8) == 0;
}

PictureResult decode_png(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!is_png(file)) return damaged_picture("PNG", "no PNG signature");
    PngContext context{.file = file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
    if (png == nullptr) return std::unexpected(std::string("the PNG decoder could not start"));
    png_infop info = png_create_info_struct(png);
    PictureResult result = info != nullptr ? decode(png, info, context, limits)
                                           : std::unexpected(std::string("the PNG decoder could not start"));
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return result;
}

} // namespace vorna::core
