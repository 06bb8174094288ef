// UTF-8 checks and repair for texts that come from outside (file names, paths).
#pragma once

#include <string>
#include <string_view>

namespace vorna::core {

// `bytes` as UTF-8 text: every maximal invalid subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

} // namespace vorna::core
