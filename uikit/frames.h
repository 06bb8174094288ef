#pragma once
// Frames around controls: a segmented group joining toolbar buttons into one bordered
// control, the field frame around a text input (with a focus ring while it has the
// keyboard focus), and the 1 px divider.

#include <optional>
#include <vector>

#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::uikit {

kelv::AnyElement segmented_button_group(std::vector<kelv::AnyElement> children, const Palette& palette, float height);
// `height` none: as high as the child plus the border (no vertical padding).
kelv::AnyElement input_frame(bool focused, std::optional<float> height, const Palette& palette, kelv::AnyElement child);
kelv::AnyElement divider(const Palette& palette);

}  // namespace vorna::uikit
