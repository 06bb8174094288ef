#include "ui/listing/app_icons.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "core/entry/file_kind.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/picture/picture_decoder.h"
#include "kelv/paint/svg_drawing.h"
#include "kelv/paint/svg_library.h"

namespace vorna::ui {

namespace {

// Icons are small: a drawing that asks for more pixels than this is refused.
constexpr std::uint32_t largest_icon_px = 512;

std::shared_ptr<const kelv::ImageData> svg_pixels(const std::string& document, std::uint32_t px) {
    const auto& svg = kelv::svg_library();
    if (!svg) return nullptr;
    RsvgHandle* handle = kelv::parse_svg(document, svg->rsvg_handle_new_from_data);
    if (handle == nullptr) return nullptr;
    const kelv::SvgDrawing drawing = kelv::draw_svg(handle, int(px), int(px), CAIRO_FORMAT_ARGB32, svg->rsvg_handle_render_document);
    g_object_unref(handle);
    cairo_surface_t* surface = drawing.surface;
    std::shared_ptr<kelv::ImageData> image;
    if (drawing.drawn) {
        image = std::make_shared<kelv::ImageData>();
        image->width = px;
        image->height = px;
        image->format = kelv::PixelFormat::bgra;
        image->pixels.resize(std::size_t{px} * px * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Cairo keeps premultiplied alpha; the image wants it straight.
        for (std::uint32_t y = 0; y < px; ++y) {
            for (std::uint32_t x = 0; x < px; ++x) {
                const unsigned char* from = data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4;
                std::uint8_t* to = image->pixels.data() + (std::size_t(y) * px + x) * 4;
                const unsigned alpha = from[3];
                for (int c = 0; c < 3; ++c) to[c] = alpha == 0 ? 0 : std::uint8_t(std::min(255u, (from[c] * 255u + alpha / 2) / alpha));
                to[3] = std::uint8_t(alpha);
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

} // namespace

std::shared_ptr<const kelv::ImageData> app_icon_pixels(const platform::IconImage& icon, std::uint32_t px) {
    px = std::clamp<std::uint32_t>(px, 1, largest_icon_px);
    if (icon.is_svg) return svg_pixels(icon.bytes, px);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(icon.bytes.data()), icon.bytes.size());
    core::PictureResult picture = core::decode_picture(bytes, core::PictureLimits{.max_bytes = std::uint64_t{64} << 20});
    if (!picture || picture->width == 0 || picture->height == 0) return nullptr;
    auto image = std::make_shared<kelv::ImageData>();
    image->width = picture->width;
    image->height = picture->height;
    image->format = kelv::PixelFormat::rgba;
    image->pixels = std::move(picture->rgba);
    return image;
}

std::uint32_t app_icon_bucket(float size) { return std::min<std::uint32_t>(thumbnail_bucket(size), 256); }

ThumbnailWorkers& app_icon_workers() {
    static ThumbnailWorkers workers([] {
        ThumbnailWorkers::Options options;
        options.threads = 2;
        options.kept = 300;
        options.kept_bytes = std::size_t{32} << 20;
        options.thread_name = "vorna-app-icons";
        options.queue_limit = 256;
        options.newest_first = true;
        options.make = [](const ThumbnailKey& key) -> std::shared_ptr<const kelv::ImageData> {
            platform::FileInfo item;
            item.path = key.path;
            item.name = std::string(core::path_file_name(key.path));
            const std::optional<platform::IconImage> icon = platform::file_icon(item);
            if (!icon) return nullptr;
            return app_icon_pixels(*icon, key.px);
        };
        return options;
    }());
    return workers;
}

bool has_app_icon(const core::Entry& entry) {
    return entry.is_file && core::ascii_lower(core::name_extension(entry.name())) == "desktop";
}

std::shared_ptr<const kelv::ImageData> request_app_icon(const core::Entry& entry, float size) {
    if (!has_app_icon(entry)) return nullptr;
    return app_icon_workers().request({entry.path, app_icon_bucket(size), modified_millis(entry.modified)});
}

} // namespace vorna::ui
