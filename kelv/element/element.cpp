#include "kelv/element/element.h"

namespace kelv {

Div div() { return Div(); }

}  // namespace kelv
