// The batch-rename sheet's side of renaming: the rules it hands to the
// rename engine, and the jobs a finished plan is carried out as.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch_rename/rename_ops.h"

namespace vorna::core {

struct BatchRenameRule {
    enum Kind : std::uint8_t {
        Replace = 0, // find -> replacement
        AddText = 1, // add `text`
        Number = 3,  // numbering: start, step, width, separator
    };
    Kind kind = Replace;
    bool flag = false; // set for Replace, clear otherwise
    std::string find;
    std::string replacement;
    std::string text;
    std::uint64_t start = 1;
    std::uint64_t step = 1;
    std::uint32_t width = 0;
    std::string separator;

    friend bool operator==(const BatchRenameRule&, const BatchRenameRule&) = default;
};

// The rules of the rename sheet, in the order they apply: replace (when
// `find` is not empty), number (when `numbering`), add text (when `added` is
// not empty).
std::vector<BatchRenameRule> batch_rename_rules(std::string_view find, std::string_view replacement,
                                                std::string_view added, bool numbering);

// The sheet's rules as the rename engine takes them, in the same order.
// The engine matches a find text exactly, which is what the sheet's replace
// rule asks for (its flag is always set).
std::vector<RenameOp> rename_ops_from_rules(std::span<const BatchRenameRule> rules);

struct PlannedRename {
    std::string from;       // the item's path
    std::string to;         // its planned new path
    std::uint8_t group = 0; // 0 or 1
};

struct RenameJob {
    bool flag = false; // true for group 0
    std::vector<std::string> paths;
    std::vector<std::string> new_names; // the last component of each planned path
    std::string folder;

    friend bool operator==(const RenameJob&, const RenameJob&) = default;
};

// One job per group that has renames, group 0 first, renames in plan order.
std::vector<RenameJob> group_rename_jobs(const std::vector<PlannedRename>& renames, std::string_view folder);

} // namespace vorna::core
