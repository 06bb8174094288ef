// Key combinations in both text forms: what reads is written and must read
// back the same.
#include "core/shortcuts/key_combination.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    if (const auto lenient = parse_key_combination(text)) {
        (void)shortcut_label(*lenient);
        vorna::fuzz::require(parse_key_combination(lenient->to_text()) == lenient, "a settings text round trip");
    }
    if (const auto strict = split_shortcut_text(text)) {
        (void)shortcut_label(*strict);
        vorna::fuzz::require(split_shortcut_text(format_key_combination(*strict)) == strict,
                             "a binding text round trip");
    }
    return 0;
}
