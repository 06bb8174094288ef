// A ready thumbnail laid out in a box, for the entries that are pictures.
#pragma once

#include <optional>

#include "core/entry/entry.h"
#include "kelv/element/element.h"

namespace vorna::ui {

// None for a folder, an entry that is not a picture, or a picture whose
// thumbnail is not ready yet (it is then asked of the thumbnail workers, so a
// later draw finds it). The picture fills `width` when compact, else the
// box's full width, and `height`.
std::optional<kelv::AnyElement> entry_thumbnail_cell(const core::Entry& entry, bool compact, float width, float height);

} // namespace vorna::ui
