// Pictures of the kinds that are not plain pictures, for the thumbnail cache:
// a video's frame through the media tools, a PDF's first page through the
// PDF library. HEIC has no maker here and gives none.
#pragma once

#include "core/thumbnails/thumbnail_cache.h"

namespace vorna::platform {

// The renderer the thumbnail cache calls off the window's thread; the media
// tools are looked up below the data folder's "explorer" folder.
core::ThumbnailRenderer preview_picture_renderer();

} // namespace vorna::platform
