#include "core/picture/gif_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace vorna::core {

namespace {

struct GifSource {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

int read_bytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), source->file.size() - source->at);
    std::memcpy(out, source->file.data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

struct CloseGif {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, CloseGif>;

std::unexpected<std::string> gif_error(int code) {
    const char* text = GifErrorString(code);
    return damaged_picture("GIF", text != nullptr ? text : "unknown error");
}

// Skips an extension, keeping the transparent colour of a graphics control block.
bool read_extension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// The rows of an interlaced frame come in four passes.
std::vector<int> row_order(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    constexpr int starts[] = {0, 4, 2, 1};
    constexpr int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            order.push_back(y);
    return order;
}

} // namespace

bool is_gif(std::span<const std::uint8_t> file) {
    return file.size() >= 6 &&
           (std::memcmp(file.data(), "GIF87a", 6) == 0 || std::memcmp(file.data(), "GIF89a", 6) == 0);
}

PictureResult decode_gif(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!is_gif(file)) return damaged_picture("GIF", "no GIF signature");
    GifSource source{file};
    int error = 0;
    // Opening reads only the screen descriptor and the global colour table.
    const GifHandle gif(DGifOpen(&source, read_bytes, &error));
    if (!gif) return gif_error(error);
    const PictureNeed canvas{.width = std::uint64_t(gif->SWidth), .height = std::uint64_t(gif->SHeight)};
    if (auto refused = check_picture_need(canvas, limits)) return std::unexpected(std::move(*refused));

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return gif_error(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) return damaged_picture("GIF", "it holds no frame");
        if (record == EXTENSION_RECORD_TYPE) {
            if (!read_extension(gif.get(), transparent)) return gif_error(gif->Error);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return gif_error(gif->Error);
        break;
    }

    const GifImageDesc& frame = gif->Image;
    // The frame is decoded whole even where it reaches past the canvas; its
    // rows are work, and one of them is memory.
    const PictureNeed with_frame{.width = canvas.width,
                                 .height = canvas.height,
                                 .scratch_bytes = std::uint64_t(std::max(frame.Width, 0)) +
                                                  std::uint64_t(std::max(frame.Height, 0)) * sizeof(int)};
    if (auto refused = check_picture_need(with_frame, limits)) return std::unexpected(std::move(*refused));
    const PictureNeed frame_work{.width = std::uint64_t(std::max(frame.Width, 0)),
                                 .height = std::uint64_t(std::max(frame.Height, 0))};
    if (frame.Width > 0 && frame.Height > 0 && needed_work(frame_work) > limits.max_work_pixels)
        return damaged_picture("GIF", "its first frame is far larger than its canvas");
    const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr) return damaged_picture("GIF", "it has no colour table");

    DecodedPicture picture =
        blank_picture(static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight));
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(frame.Width, 1)));
    for (const int y : row_order(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return gif_error(gif->Error);
        const std::int64_t canvas_y = std::int64_t{frame.Top} + y;
        if (canvas_y < 0 || canvas_y >= gif->SHeight) continue;
        for (int x = 0; x < frame.Width; ++x) {
            const std::int64_t canvas_x = std::int64_t{frame.Left} + x;
            if (canvas_x < 0 || canvas_x >= gif->SWidth) continue;
            const int index = line[static_cast<std::size_t>(x)];
            if (index == transparent || index >= colors->ColorCount) continue;
            const GifColorType color = colors->Colors[index];
            std::uint8_t* out =
                picture.rgba.data() + (std::size_t(canvas_y) * picture.width + std::size_t(canvas_x)) * 4;
            out[0] = color.Red;
            out[1] = color.Green;
            out[2] = color.Blue;
            out[3] = 0xFF;
        }
    }
    return picture;
}

} // namespace vorna::core
