// Compound text, the ISO 2022 based encoding in which input-method servers
// may deliver committed and pre-edit text, decoded to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kelv::linux_platform {

// Never fails and never reads past the end: every undecodable byte, pair,
// truncated pair or unknown segment becomes U+FFFD, unknown escape sequences
// are ignored. Text without ESC that is already UTF-8 comes back unchanged.
std::string ctext_to_utf8(std::string_view bytes);

} // namespace kelv::linux_platform
