// The XKEYBOARD protocol header names a field `explicit`, which C++ reserves.
#pragma once

#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit
