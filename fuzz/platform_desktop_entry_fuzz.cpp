// A desktop file from any applications folder, which any installed package
// or the user could have written: the reader never fails, and the Exec line
// never turns into anything a shell would see, nor into an empty argument.
#include <algorithm>

#include "fuzz/fuzz_input.h"
#include "platform/desktop/desktop_entry.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    for (const std::string_view locale : {"", "ko_KR.UTF-8", "de"}) {
        const DesktopEntry entry = parse_desktop_entry(text, locale);
        if (entry.localized_name) vorna::fuzz::require(!locale.empty(), "a localized name needs a locale");
        for (const auto* value : {&entry.name, &entry.exec, &entry.icon, &entry.generic_name}) {
            if (*value) vorna::fuzz::require(value->value().find('\n') == std::string::npos, "values are one line");
        }
    }
    for (const auto& argument : split_exec_line(text)) {
        vorna::fuzz::require(!argument.empty(), "no empty argument");
        // A field code on its own is dropped; "%%f" is a percent sign and an
        // f, passed on as written, so a "%f" that comes out needs the escape's
        // two percent signs in the line (quotes may stand between them).
        if (argument.size() == 2 && argument[0] == '%' && argument[1] != '%')
            vorna::fuzz::require(std::ranges::count(text, '%') >= 2, "no field code is passed on");
    }
    return 0;
}
