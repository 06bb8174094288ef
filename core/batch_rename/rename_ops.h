// The pattern of a batch rename and what it makes of a list of names. Every
// operation works on the name's stem only: the extension (the last dot and
// what follows, unless that dot is the name's first or last character) is
// never touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorna::core {

struct FindReplaceOp {
    std::string find; // exact, letter case and normalization form matter
    std::string replacement;
};

// The number of the item at position p (0-based) is p * step + start, in
// decimal, padded with zeros to min_width, put before the stem.
struct NumberingOp {
    std::uint64_t start = 1;
    std::uint64_t step = 1;
    std::size_t min_width = 0;
    std::string separator = " ";
};

struct PrefixOp {
    std::string prefix;
};

using RenameOp = std::variant<FindReplaceOp, NumberingOp, PrefixOp>;

// The operations of the sheet's fields, in the order they apply: find and
// replace (when the find text is not empty), numbering, prefix.
std::vector<RenameOp> build_rename_ops(std::string_view find, std::string_view replacement, std::string_view prefix,
                                       bool numbering);

// The new names, same length and order as the names given.
std::vector<std::string> apply_rename_ops(const std::vector<std::string>& names, const std::vector<RenameOp>& ops);

} // namespace vorna::core
