#include "platform/media/preview_pictures.h"

#include <fcntl.h>

#include "content/extract/pdf_text.h"
#include "core/store/data_folder.h"
#include "core/thumbnails/picture_thumbnail.h"
#include "platform/app_env/data_folder.h"
#include "platform/engines/media_engines.h"

namespace vorna::platform {

namespace {

core::ThumbnailResult video_frame(std::string_view path, std::uint32_t size) {
    const std::optional<std::filesystem::path> data = data_folder();
    std::optional<FfmpegPaths> tools = find_ffmpeg_tools(data ? core::explorer_folder(*data) : std::filesystem::path());
    if (!tools) return std::optional<core::ThumbnailImage>{};
    const FfmpegMediaTools media(std::move(*tools));
    // A second in, past a black first frame; a shorter clip gives its first.
    std::optional<std::string> png = media.frame_png(path, 1.0);
    if (!png) png = media.frame_png(path, 0.0);
    if (!png) return std::optional<core::ThumbnailImage>{};
    auto picture = core::render_picture_bytes_thumbnail(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()), size);
    if (!picture) return std::unexpected(std::move(picture.error()));
    return std::optional(std::move(*picture));
}

core::ThumbnailResult pdf_page(std::string_view path, std::uint32_t size) {
    const std::string name(path);
    base::UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return std::optional<core::ThumbnailImage>{};
    return content::pdf_first_page_picture(std::move(fd), size);
}

} // namespace

core::ThumbnailRenderer preview_picture_renderer() {
    return [](std::string_view path, core::PreviewKind kind, std::uint32_t size) -> core::ThumbnailResult {
        switch (kind) {
        case core::PreviewKind::Video: return video_frame(path, size);
        case core::PreviewKind::Pdf: return pdf_page(path, size);
        default: return std::optional<core::ThumbnailImage>{};
        }
    };
}

} // namespace vorna::platform
