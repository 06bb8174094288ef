// The common failures of the operating system in the user's language. Errors
// travel through the program as the system's own text ("No space left on
// device (os error 28)"), which is English whatever the window speaks; where
// such a text is shown, each common failure gets a sentence of the catalog,
// with the system's text kept after it as a detail.
#pragma once

#include "base/os_error.h"
#include "core/text/ui_language.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorna::core {

// `text` with every "<system text> (os error N)" of a common failure (no
// space, permission denied, not found, read-only, busy, name too long, not
// supported, quota, input/output error) replaced by "<sentence> (<system
// text>, os error N)"; other texts unchanged.
std::string with_os_errors_in_language(UiLanguage language, std::string_view text);

// A failure whose text is the catalog row `row`: it keeps the row, so the
// window shows it in its own language, and the Korean text as its message for
// logs and scenario results.
base::OsError text_error(base::ErrorKind kind, TextId row,
                         std::vector<std::pair<std::string, std::string>> values = {},
                         std::vector<std::pair<std::string, base::OsError>> errors = {});

// The invalid-input failure of a name that cannot be used where it stands
// ("올바르지 않은 이름: " and the name in Korean).
base::OsError invalid_name_error(std::string_view name);

// The sentence of a failure that carries only its kind.
TextId error_kind_text(base::ErrorKind kind);

// The error as the window shows it in `language`: a catalog row in that
// language, a system error with its sentence (with_os_errors_in_language),
// a bare kind with its sentence, any other text as it is.
std::string error_text(UiLanguage language, const base::OsError& error);

} // namespace vorna::core
