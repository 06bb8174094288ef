// Thumbnails of files, kept as PNG files in a cache folder. The cache needs
// no index: a cached file's name comes from the item's path, size,
// modification time and the requested size, so a changed file simply misses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/entry/file_kind.h"
#include "core/fs/fs_error.h"
#include "core/thumbnails/thumbnail_image.h"

namespace vorna::core {

// Makes thumbnails of the kinds that are not plain pictures (video, PDF,
// HEIC): path, preview kind and requested size.
using ThumbnailRenderer = std::function<ThumbnailResult(std::string_view path, PreviewKind kind, std::uint32_t size)>;

struct ThumbnailRequest {
    std::string path;
    std::uint32_t size = 0; // the thumbnail fits in a square of this side
    std::string cache_folder;
    ThumbnailRenderer renderer;
};

inline constexpr std::string_view thumbnail_size_mismatch = "썸네일 크기가 맞지 않습니다.";

// The cached thumbnail, or a freshly made one (stored when possible); no
// thumbnail for names that have no preview kind.
ThumbnailResult make_thumbnail(const ThumbnailRequest& request);

// A missing or unreadable file is a miss; one that does not decode is deleted.
std::optional<ThumbnailImage> load_cached_thumbnail(std::string_view cache_folder, std::string_view key);

// Writes "<key>.png" through a hidden temporary file and a rename, so readers
// never see a partly written file. Pixel bytes beyond width × 4 × height are
// ignored; fewer fail with thumbnail_size_mismatch.
FsResult<void> store_thumbnail_png(std::string_view cache_folder, std::string_view key, const ThumbnailImage& image);

} // namespace vorna::core
