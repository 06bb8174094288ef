#include "uikit/fitting_row.h"

namespace vorna::uikit {

kelv::Div fitting_row(kelv::Div row, float height) {
    return std::move(row).flex().flex_row().flex_wrap().overflow_hidden().h(height);
}

} // namespace vorna::uikit
