#include "core/thumbnails/thumbnail_cache.h"

#include "core/fs/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>
#include <png.h>

#include "core/fs/c_path.h"
#include "core/fs/item_kind.h"
#include "base/unique_fd.h"
#include "core/path/path.h"
#include "core/picture/png_reader.h"
#include "core/fs/bounded_read.h"
#include "core/thumbnails/ensure_folder.h"
#include "core/thumbnails/picture_thumbnail.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

// Cached thumbnails are small; anything bigger is not one of ours.
constexpr std::size_t max_cache_file_bytes = 64u << 20;

std::int64_t modified_milliseconds(const struct stat& st) {
    const auto& time = st.st_mtim;
    if (time.tv_sec < 0 || time.tv_nsec < 0 || time.tv_nsec >= 1'000'000'000) return 0;
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

// Cache files are written by us but sit in a folder anyone of this user can
// write: one is decoded under the same limits as any picture from outside.
std::optional<ThumbnailImage> decode_cached_png(const std::string& data) {
    auto picture = decode_png({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    if (!picture) return std::nullopt;
    ThumbnailImage image{picture->width, picture->height, std::move(picture->rgba)};
    swap_red_blue(image.pixels);
    return image;
}

FsResult<std::vector<std::uint8_t>> encode_png(const ThumbnailImage& image) {
    // Pixels are given as BGRA; the file holds RGBA (colour type 6, 8 bits).
    std::vector<std::uint8_t> rgba(image.pixels.begin(),
                                   image.pixels.begin() + std::size_t{image.width} * 4 * image.height);
    swap_red_blue(rgba);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const auto stride = static_cast<png_int_32>(image.width) * 4;
    if (image.width > 0x1fffffff || !png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), stride, nullptr))
        return message_fail(ErrorKind::InvalidInput, png.message);
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&png, file.data(), &size, 0, rgba.data(), stride, nullptr))
        return message_fail(ErrorKind::Other, png.message);
    file.resize(size);
    return file;
}

} // namespace

ThumbnailResult make_thumbnail(const ThumbnailRequest& request) {
    const std::size_t slash = request.path.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(request.path)
                                                             : std::string_view(request.path).substr(slash + 1);
    const PreviewKind kind = preview_kind_for_name(name);
    if (kind == PreviewKind::None) return std::nullopt;

    auto path = c_path(request.path);
    if (!path) return std::unexpected(path.error().display_text());
    struct stat st{};
    if (::stat(path->c_str(), &st) != 0) return std::unexpected(FsError::last_os().display_text());
    const std::string key = thumbnail_cache_key(base::utf8_lossy(request.path), static_cast<std::uint64_t>(st.st_size),
                                                 modified_milliseconds(st), request.size);
    if (auto cached = load_cached_thumbnail(request.cache_folder, key)) return *cached;

    ThumbnailResult made;
    if (kind == PreviewKind::Picture) {
        auto picture = render_picture_thumbnail(request.path, request.size);
        if (!picture) return std::unexpected(std::move(picture.error()));
        made = std::move(*picture);
    } else {
        if (!request.renderer) return std::nullopt;
        made = request.renderer(request.path, kind, request.size);
    }
    if (!made || !*made) return made;
    // A thumbnail that cannot be stored is still shown; the next request makes it again.
    (void)store_thumbnail_png(request.cache_folder, key, **made);
    return made;
}

std::optional<ThumbnailImage> load_cached_thumbnail(std::string_view cache_folder, std::string_view key) {
    const std::string path = join_child(cache_folder, fmt::format("{}.png", key));
    if (path.find('\0') != std::string::npos) return std::nullopt;
    // A link, FIFO or device planted at the name is neither followed nor waited on.
    const auto data = read_regular_file(path, max_cache_file_bytes, FinalLink::refuse);
    if (!data) return std::nullopt;
    auto image = decode_cached_png(*data);
    if (!image) ::unlink(path.c_str());
    return image;
}

FsResult<void> store_thumbnail_png(std::string_view cache_folder, std::string_view key, const ThumbnailImage& image) {
    if (auto made = ensure_folder(cache_folder); !made) return made;
    std::uint64_t needed = 0;
    if (__builtin_mul_overflow(std::uint64_t{image.width} * 4, std::uint64_t{image.height}, &needed) ||
        needed > image.pixels.size())
        return message_fail(ErrorKind::InvalidInput, thumbnail_size_mismatch);

    auto file = encode_png(image);
    if (!file) return std::unexpected(file.error());
    return replace_file_via_temporary(join_child(cache_folder, fmt::format("{}.png", key)),
                                      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()),
                                      Flush::no);
}

} // namespace vorna::core
