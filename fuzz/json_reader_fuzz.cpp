// The JSON reader: any text gives a value or an error; both entry points
// agree, and a value written out (pretty or compact) reads back equal.
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    const auto located = parse_json_value(text);
    const auto unlocated = parse_json_value_unlocated(text);
    vorna::fuzz::require(located.has_value() == unlocated.has_value(), "both readers accept the same texts");
    if (!located) return 0;
    vorna::fuzz::require(*located == *unlocated, "both readers give the same value");
    for (const auto& written : {to_json_pretty(*located), to_json_compact(*located)}) {
        if (!written) continue; // a value the writer refuses (a non-finite number) is no fault of the reader
        const auto again = parse_json_value(*written);
        vorna::fuzz::require(again.has_value() && *again == *located, "a written value reads back equal");
    }
    return 0;
}
