// Application icons in the listing: a desktop file shows the icon it names,
// found in the desktop's icon themes and drawn into pixels off the main
// thread by a pool of its own ("vorna-app-icons-N"), which keeps them and
// signals the windows as the thumbnail workers do.
#pragma once

#include <cstdint>
#include <memory>

#include "core/entry/entry.h"
#include "kelv/element/media.h"
#include "platform/desktop/icons.h"
#include "ui/listing/thumbnail_workers.h"

namespace vorna::ui {

// An icon file's pixels at `px` square (a picture keeps its proportions
// inside); none for a damaged or empty file.
std::shared_ptr<const kelv::ImageData> app_icon_pixels(const platform::IconImage& icon, std::uint32_t px);

// The pixel size asked for a display size: as a thumbnail's, but at most 256.
std::uint32_t app_icon_bucket(float size);

// The process's application-icon store: two workers, the newest request
// first, at most 256 waiting.
ThumbnailWorkers& app_icon_workers();

// Entries that show an application icon rather than their kind's glyph.
bool has_app_icon(const core::Entry& entry);

// For render code: the entry's application icon at a display size, or none
// (then asked for, once).
std::shared_ptr<const kelv::ImageData> request_app_icon(const core::Entry& entry, float size);

} // namespace vorna::ui
