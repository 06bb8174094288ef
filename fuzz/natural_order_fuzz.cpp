// The natural keys of names as a listing sorts them: the input is up to 64
// names, one a line (the first byte, when odd, puts Hangul first). Each name
// is held in a buffer of exactly its size, so that a read past its end is
// found; the ranks must follow the comparison for every pair.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/entry/listing_sort.h"
#include "core/naming/natural_order.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = vorna::fuzz::as_text(data, size);
    if (input.empty()) return 0;
    set_hangul_first((static_cast<unsigned char>(input.front()) & 1) != 0);
    input.remove_prefix(1);

    std::vector<std::unique_ptr<char[]>> held;
    std::vector<std::optional<std::string_view>> names;
    while (names.size() < 64) {
        const std::size_t end = input.find('\n');
        const std::string_view name = input.substr(0, end);
        held.push_back(std::make_unique_for_overwrite<char[]>(name.size()));
        std::copy(name.begin(), name.end(), held.back().get());
        names.emplace_back(std::string_view(held.back().get(), name.size()));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }

    const std::vector<std::uint32_t> ranks = natural_ranks(names);
    vorna::fuzz::require(ranks.size() == names.size(), "a rank for every name");
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < names.size(); ++j) {
            vorna::fuzz::require((ranks[i] <=> ranks[j]) == natural_compare(*names[i], *names[j]),
                                 "the ranks follow the natural comparison");
        }
    }
    return 0;
}
