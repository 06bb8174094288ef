// Resizing a list column by dragging its edge.
#pragma once

#include "core/entry/column_kind.h"

namespace vorna::core {

// start + change, kept between the column's minimum width and the largest
// column width; a sum that is not finite leaves the start width unchanged.
double resize_column_width(ColumnKind column, double start, double change);

} // namespace vorna::core
