// RTF from outside: any bytes give UTF-8 text, and plain ASCII without
// markup passes through unchanged.
#include "base/utf8.h"
#include "content/extract/rtf_text.h"
#include "fuzz/fuzz_input.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);
    const std::string text = vorna::content::rtf_to_text(input);
    vorna::fuzz::require(vorna::base::is_valid_utf8(text), "RTF text is UTF-8");
    const bool plain = std::all_of(input.begin(), input.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}';
    });
    if (plain) vorna::fuzz::require(text == input, "plain ASCII passes through");
    return 0;
}
