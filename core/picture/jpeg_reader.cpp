#include "core/picture/jpeg_reader.h"

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <jerror.h>
#include <jpeglib.h>

namespace vorna::core {

namespace {

// Everything libjpeg's callbacks touch; plain data, because an error leaves
// the decoding function through longjmp.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegProgress {
    jpeg_progress_mgr manager;
    std::uint64_t pixels = 0;
    std::uint64_t max_work = 0;
    bool over_budget = false;
};

[[noreturn]] void fail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are quiet, except the one for a file that ends early: libjpeg
// would fill the rest with grey and call it a picture.
void on_message(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) fail(cinfo);
}

// Called while the scans of a multi-scan file are read in; every scan
// visits the whole picture again, so the scans a file may have are bounded.
void on_progress(j_common_ptr cinfo) {
    auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (std::uint64_t(decompress->input_scan_number) * progress->pixels > progress->max_work) {
        progress->over_budget = true;
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::longjmp(errors->jump, 1);
    }
}

// The bytes libjpeg keeps of the whole picture's coefficients when it reads
// every scan before output (progressive files, or one component a scan), or
// a band of rows otherwise.
std::uint64_t coefficient_bytes(const jpeg_decompress_struct& info) {
    const bool whole_picture = info.progressive_mode || info.comps_in_scan < info.num_components;
    std::uint64_t total = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const std::uint64_t rows = whole_picture ? component.height_in_blocks : 2u * component.v_samp_factor;
        total += std::uint64_t{component.width_in_blocks} * rows * DCTSIZE2 * sizeof(JCOEF);
        // The sample rows of the upsampler and the colour converter.
        total += std::uint64_t{component.width_in_blocks} * DCTSIZE * 4u * info.max_v_samp_factor * DCTSIZE;
    }
    return total;
}

// Adobe's CMYK files store the inks inverted: the value is the paper left.
void cmyk_to_rgba(std::uint8_t* row, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, row += 4) {
        const unsigned k = row[3];
        for (int c = 0; c < 3; ++c)
            row[c] = static_cast<std::uint8_t>((row[c] * k + 127) / 255);
        row[3] = 0xFF;
    }
}

// The two steps below hold no object with a destructor, so libjpeg's
// longjmp out of them skips nothing; a failure leaves its text in
// errors.message.
bool read_header(jpeg_decompress_struct& info, JpegErrors& errors, std::span<const std::uint8_t> file,
                 std::uint64_t& scratch) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    scratch = coefficient_bytes(info);
    return true;
}

bool read_pixels(jpeg_decompress_struct& info, JpegErrors& errors, std::uint8_t* pixels, bool cmyk) {
    if (setjmp(errors.jump)) return false;
    // Reads every scan of a multi-scan file, under the progress monitor.
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != 4) {
        std::strcpy(errors.message, "unexpected output layout");
        return false;
    }
    while (info.output_scanline < info.output_height) {
        std::uint8_t* row = pixels + std::size_t{info.output_scanline} * info.output_width * 4;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) {
            std::strcpy(errors.message, "the data ends early");
            return false;
        }
        if (cmyk) cmyk_to_rgba(row, info.output_width);
    }
    return true;
}

PictureResult decode(jpeg_decompress_struct& info, JpegErrors& errors, JpegProgress& progress,
                     std::span<const std::uint8_t> file, const PictureLimits& limits) {
    std::uint64_t scratch = 0;
    if (!read_header(info, errors, file, scratch)) return damaged_picture("JPEG", errors.message);
    const PictureNeed need{.width = info.image_width, .height = info.image_height, .scratch_bytes = scratch};
    if (auto refused = check_picture_need(need, limits)) return std::unexpected(std::move(*refused));
    // The library's own pool is held to what is left of the limit: beyond it,
    // having no backing store, it fails instead of allocating.
    info.mem->max_memory_to_use = static_cast<long>(limits.max_bytes - needed_bytes({need.width, need.height}, limits));
    progress.pixels = need.width * need.height;
    progress.max_work = limits.max_work_pixels;
    progress.manager.progress_monitor = on_progress;
    info.progress = &progress.manager;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;

    DecodedPicture picture = blank_picture(info.image_width, info.image_height);
    if (read_pixels(info, errors, picture.rgba.data(), cmyk)) return picture;
    if (progress.over_budget)
        return std::unexpected(fmt::format("the picture needs more than {} pixel visits to decode (too many scans)",
                                           limits.max_work_pixels));
    return damaged_picture("JPEG", errors.message);
}

} // namespace

bool is_jpeg(std::span<const std::uint8_t> file) {
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

PictureResult decode_jpeg(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!is_jpeg(file)) return damaged_picture("JPEG", "no JPEG start marker");
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    JpegProgress progress{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = fail;
    errors.manager.emit_message = on_message;
    PictureResult result = decode(info, errors, progress, file, limits);
    jpeg_destroy_decompress(&info);
    return result;
}

} // namespace vorna::core
