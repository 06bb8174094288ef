// Places on connected or registered remote shares stay out of the state
// files; the window hands in the test that knows its remote places.
#pragma once

#include <functional>

#include "core/explorer/location.h"

namespace vorna::core {

// True for a Folder location under a connected or registered remote place.
using RemotePlaceCheck = std::function<bool(const Location&)>;

} // namespace vorna::core
