#pragma once
// A row of one line that shows, in order, the children that fit its width and
// leaves the rest out: they wrap onto lines below, which the row's height
// hides, and a screen reader does not meet them either. Narrow panes and
// windows drop what does not fit this way (the details columns, the status
// bar's controls), the last children first.

#include "kelv/element/element.h"

namespace vorna::uikit {

kelv::Div fitting_row(kelv::Div row, float height);

} // namespace vorna::uikit
