// Base64 as documents embed it (property lists, archive tables of contents).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorna::base {

// The bytes of standard Base64 text: white space anywhere is passed over and
// the padding may be left out; none for a character outside the alphabet or
// one after the padding.
std::optional<std::string> decode_base64(std::string_view text);

} // namespace vorna::base
