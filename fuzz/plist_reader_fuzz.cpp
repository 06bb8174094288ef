// Property lists of both forms: the reader always ends, within its limits,
// and what it gives keeps them (no deeper than 128 levels).
#include "core/migration/plist.h"
#include "fuzz/fuzz_input.h"

namespace {

std::size_t depth_of(const vorna::core::PlistValue& value) {
    std::size_t deepest = 0;
    if (const auto* items = value.get<vorna::core::PlistArray>())
        for (const auto& item : *items) deepest = std::max(deepest, depth_of(item));
    if (const auto* members = value.get<vorna::core::PlistDictionary>())
        for (const auto& member : *members) deepest = std::max(deepest, depth_of(member.value));
    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = vorna::core::read_plist(vorna::fuzz::as_text(data, size));
    if (value) vorna::fuzz::require(depth_of(*value) <= vorna::core::max_plist_depth + 1, "nesting within the limit");
    else vorna::fuzz::require(!value.error().empty(), "a refusal says why");
    return 0;
}
