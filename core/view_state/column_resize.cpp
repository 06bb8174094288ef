#include "core/view_state/column_resize.h"

#include <algorithm>
#include <cmath>

#include "core/view_state/view_state.h"

namespace vorna::core {

double resize_column_width(ColumnKind column, double start, double change) {
    const double width = start + change;
    if (!std::isfinite(width)) return start;
    return std::min(std::max(min_column_width(column), width), max_column_width);
}

} // namespace vorna::core
