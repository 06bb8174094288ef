// The common failures of the operating system in the user's language. Errors
// travel through the program as the system's own text ("No space left on
// device (os error 28)"), which is English whatever the window speaks; where
// such a text is shown, each common failure gets a sentence of the catalog,
// with the system's text kept after it as a detail.
#pragma once

#include "core/text/ui_language.h"

#include <string>
#include <string_view>

namespace vorna::core {

// `text` with every "<system text> (os error N)" of a common failure (no
// space, permission denied, not found, read-only, busy, name too long, not
// supported, quota, input/output error) replaced by "<sentence> (<system
// text>, os error N)"; other texts unchanged.
std::string with_os_errors_in_language(UiLanguage language, std::string_view text);

} // namespace vorna::core
