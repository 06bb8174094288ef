// Exclusion patterns from the settings file matched against a path. The
// input is patterns separated by newlines, then a NUL byte and the path.
#include <string>
#include <vector>

#include "core/scope/exclusions.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);
    const std::size_t split = input.find('\0');
    const std::string_view list = input.substr(0, split);
    const std::string_view path = split == std::string_view::npos ? std::string_view("/r/a") : input.substr(split + 1);
    std::vector<std::string> entries;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find('\n', at), list.size());
        entries.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    const SearchExclusions exclusions = SearchExclusions::compile(entries);
    for (const std::string& folder : exclusions.folders) vorna::fuzz::require(!folder.empty(), "no empty folder entry");
    const bool parents = exclusions.rules.excludes_parents("/r", path);
    const bool whole = exclusions.rules.is_excluded("/r", path);
    vorna::fuzz::require(!parents || whole, "a rule that excludes the folders excludes the item");
    return 0;
}
