#include "core/explorer_util/batch_rename_plan.h"

#include "core/path/path.h"

namespace vorna::core {

std::vector<BatchRenameRule> batch_rename_rules(std::string_view find, std::string_view replacement,
                                                std::string_view added, bool numbering) {
    std::vector<BatchRenameRule> rules;
    if (!find.empty()) {
        rules.push_back({.kind = BatchRenameRule::Replace,
                         .flag = true,
                         .find = std::string(find),
                         .replacement = std::string(replacement)});
    }
    if (numbering) rules.push_back({.kind = BatchRenameRule::Number, .separator = " "});
    if (!added.empty()) rules.push_back({.kind = BatchRenameRule::AddText, .text = std::string(added)});
    return rules;
}

std::vector<RenameOp> rename_ops_from_rules(std::span<const BatchRenameRule> rules) {
    std::vector<RenameOp> ops;
    ops.reserve(rules.size());
    for (const BatchRenameRule& rule : rules) {
        switch (rule.kind) {
        case BatchRenameRule::Replace:
            ops.emplace_back(FindReplaceOp{.find = rule.find, .replacement = rule.replacement});
            break;
        case BatchRenameRule::Number:
            ops.emplace_back(
                NumberingOp{.start = rule.start, .step = rule.step, .min_width = rule.width, .separator = rule.separator});
            break;
        case BatchRenameRule::AddText:
            ops.emplace_back(PrefixOp{.prefix = rule.text});
            break;
        }
    }
    return ops;
}

std::vector<RenameJob> group_rename_jobs(const std::vector<PlannedRename>& renames, std::string_view folder) {
    std::vector<RenameJob> jobs;
    for (const bool second_group : {false, true}) {
        RenameJob job{.flag = !second_group, .folder = std::string(folder)};
        for (const PlannedRename& rename : renames) {
            // Any group other than 0 counts as 1 so that no rename is lost.
            if ((rename.group != 0) != second_group) continue;
            job.paths.push_back(rename.from);
            job.new_names.emplace_back(path_file_name(rename.to));
        }
        if (!job.paths.empty()) jobs.push_back(std::move(job));
    }
    return jobs;
}

} // namespace vorna::core
